/*
 * Fills cos, sin and tan tables for whole degrees 0..359 in one shared instance on the first
 * accessor call.
 */
#include "engine/quick_math.h"

#include <cmath>

namespace tv {

namespace {

struct Tables {
  double cos[360];
  double sin[360];
  double tan[360];
  Tables() {
    for (int i = 0; i < 360; ++i) {
      const double r = i * kDegToRad;
      cos[i] = std::cos(r);
      sin[i] = std::sin(r);
      tan[i] = std::tan(r);
    }
  }
};

const Tables& TheTables() {
  // Function-local static: built on first call, with initialisation safe across threads.
  static const Tables t;
  return t;
}

}  // namespace

const double* CosTable() { return TheTables().cos; }
const double* SinTable() { return TheTables().sin; }
const double* TanTable() { return TheTables().tan; }

}  // namespace tv
