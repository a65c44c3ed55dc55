// Sizes every picture reader refuses: wider than the pixel engine handles,
// or more pixels than the configured maximum.
#pragma once
#include <cstdint>
#include <string>

namespace tv {

inline constexpr uint64_t kDefaultMaxImagePixels = 400'000'000;

uint64_t MaxImagePixels();
// 0 restores the default.
void SetMaxImagePixels(uint64_t pixels);

// "" when a width x height picture is acceptable, else the reason.
std::string CheckImageSize(int64_t width, int64_t height);

}  // namespace tv
