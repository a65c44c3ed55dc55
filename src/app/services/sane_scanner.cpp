/*
 * Loads libsane at run time with dlopen so the program runs without it, binds the functions it
 * needs into SaneSession::Api, and wraps one opened scanner in SaneDevice. SaneSession::Open must
 * succeed before Devices or OpenDevice return anything. Each SaneDevice keeps the session's Api
 * pointer, so the session must outlive its devices. Option reads and writes find options by name
 * through Options and check descriptor sizes before copying values. Scan assembles one RGB frame
 * or up to three single-colour frames into three bytes per pixel, blue first. Without the SANE
 * headers at build time, every entry point reports that scanning is unsupported.
 */
#include "app/services/sane_scanner.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "model/io/image_limits.h"

#if __has_include(<sane/sane.h>)
#include <sane/sane.h>
// Everything SANE-specific below is compiled only when this macro is set, that is when the header
// was found.
#define TOLLVANE_HAVE_SANE_HEADERS 1
#endif

namespace tv::app {

#ifdef TOLLVANE_HAVE_SANE_HEADERS

// Filled by dlsym in Open; decltype gives each pointer exactly the signature the header declares.
struct SaneSession::Api {
  decltype(&::sane_init) init = nullptr;
  decltype(&::sane_exit) exit = nullptr;
  decltype(&::sane_get_devices) get_devices = nullptr;
  decltype(&::sane_open) open = nullptr;
  decltype(&::sane_close) close = nullptr;
  decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&::sane_control_option) control_option = nullptr;
  decltype(&::sane_get_parameters) get_parameters = nullptr;
  decltype(&::sane_start) start = nullptr;
  decltype(&::sane_read) read = nullptr;
  decltype(&::sane_cancel) cancel = nullptr;
  decltype(&::sane_strstatus) strstatus = nullptr;

  // Falls back to the numeric status when sane_strstatus is missing or returns null.
  std::string Status(SANE_Status s) const {
    const char* t = strstatus ? strstatus(s) : nullptr;
    return t ? std::string(t) : "SANE status " + std::to_string(static_cast<int>(s));
  }
};

namespace {

template <class F>
bool Bind(void* lib, const char* name, F& f) {
  // Casts the untyped dlsym result to the member's function-pointer type; false means the symbol
  // is absent.
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// Null strings from a backend become empty strings.
std::string Text(SANE_String_Const s) { return s ? std::string(s) : std::string(); }

// Option values are at most this large; a descriptor claiming more is not believed.
constexpr SANE_Int kMaxOptionSize = 1 << 16;

}  // namespace

SaneSession::SaneSession() = default;

SaneSession::~SaneSession() {
  // sane_exit runs only after sane_init succeeded.
  if (initialised_ && api_ && api_->exit) api_->exit();
  // The library stays loaded: its backends keep process-wide state that an
  // unload under a running program does not always survive.
}

bool SaneSession::Open(std::string& error) {
  // Only success sets initialised_, so after a failed sane_init the next call loads and binds
  // again.
  if (initialised_) return true;
  // RTLD_NOW resolves every symbol at load time; RTLD_LOCAL keeps SANE's symbols out of later
  // lookups by other libraries.
  library_ = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    error = "No SANE library is installed (libsane.so.1 was not found).";
    return false;
  }
  api_ = std::make_unique<Api>();
  Api& a = *api_;
  // The && chain stops at the first missing name; all twelve functions are required.
  const bool bound = Bind(library_, "sane_init", a.init) && Bind(library_, "sane_exit", a.exit) &&
                     Bind(library_, "sane_get_devices", a.get_devices) &&
                     Bind(library_, "sane_open", a.open) && Bind(library_, "sane_close", a.close) &&
                     Bind(library_, "sane_get_option_descriptor", a.get_option_descriptor) &&
                     Bind(library_, "sane_control_option", a.control_option) &&
                     Bind(library_, "sane_get_parameters", a.get_parameters) &&
                     Bind(library_, "sane_start", a.start) && Bind(library_, "sane_read", a.read) &&
                     Bind(library_, "sane_cancel", a.cancel) &&
                     Bind(library_, "sane_strstatus", a.strstatus);
  if (!bound) {
    error = "The SANE library lacks a function it must have.";
    api_.reset();
    dlclose(library_);
    library_ = nullptr;
    return false;
  }
  SANE_Int version = 0;
  // No authorisation callback is passed, and the reported version is not examined.
  const SANE_Status s = a.init(&version, nullptr);
  if (s != SANE_STATUS_GOOD) {
    error = "SANE could not start: " + a.Status(s);
    return false;
  }
  initialised_ = true;
  return true;
}

std::vector<SaneDeviceInfo> SaneSession::Devices(std::string& error) {
  std::vector<SaneDeviceInfo> out;
  if (!initialised_) return out;
  const SANE_Device** list = nullptr;
  // SANE_FALSE as local_only asks for network scanners as well as local ones.
  const SANE_Status s = api_->get_devices(&list, SANE_FALSE);
  if (s != SANE_STATUS_GOOD) {
    error = "The scanners could not be listed: " + api_->Status(s);
    return out;
  }
  // The list ends with a null entry; the cap of 256 bounds a list whose terminator never comes.
  for (size_t i = 0; list && list[i] && i < 256; ++i)
    out.push_back(
        {Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
  return out;
}

std::unique_ptr<SaneDevice> SaneSession::OpenDevice(const std::string& name, std::string& error) {
  if (!initialised_) {
    error = "SANE is not started.";
    return nullptr;
  }
  SANE_Handle h = nullptr;
  const SANE_Status s = api_->open(name.c_str(), &h);
  if (s != SANE_STATUS_GOOD || !h) {
    error = "The scanner \"" + name + "\" could not be opened: " + api_->Status(s);
    return nullptr;
  }
  // The device receives the session's Api pointer without taking ownership.
  return std::make_unique<SaneDevice>(api_.get(), h, name);
}

SaneDevice::SaneDevice(const SaneSession::Api* api, void* handle, std::string name)
    : api_(api), handle_(handle), name_(std::move(name)) {}

SaneDevice::~SaneDevice() {
  // Closed through the session's Api, which must therefore still exist.
  if (handle_) api_->close(handle_);
}

std::vector<SaneOption> SaneDevice::Options() const {
  std::vector<SaneOption> out;
  SANE_Int count = 0;
  // Option 0 holds the option count; unless it is a single integer word that reads back
  // successfully, no options are reported.
  const SANE_Option_Descriptor* first = api_->get_option_descriptor(handle_, 0);
  if (!first || first->type != SANE_TYPE_INT || first->size != sizeof(SANE_Word) ||
      api_->control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
    return out;
  // Clamped to 0..1000 so a corrupt count cannot run the loop long; option 0 itself is skipped
  // because i starts at 1.
  count = std::clamp<SANE_Int>(count, 0, 1000);
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = api_->get_option_descriptor(handle_, i);
    if (!d) continue;
    SaneOption o;
    o.Index = i;
    o.Name = Text(d->name);
    o.Title = Text(d->title);
    o.Unit = d->unit;
    o.Active = SANE_OPTION_IS_ACTIVE(d->cap);
    o.Settable = SANE_OPTION_IS_SETTABLE(d->cap);
    switch (d->type) {
      case SANE_TYPE_BOOL:
        o.Kind = SaneValueKind::Bool;
        break;
      case SANE_TYPE_INT:
        o.Kind = SaneValueKind::Int;
        break;
      case SANE_TYPE_FIXED:
        o.Kind = SaneValueKind::Fixed;
        break;
      case SANE_TYPE_STRING:
        o.Kind = SaneValueKind::String;
        break;
      default:
        o.Kind = SaneValueKind::Other;
        break;
    }
    // Fixed values are 16.16 words, so SANE_UNFIX turns 98304 into 1.5; integers convert directly.
    const auto number = [&](SANE_Word w) {
      return o.Kind == SaneValueKind::Fixed ? SANE_UNFIX(w) : static_cast<double>(w);
    };
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
      // A null-terminated list of choices, capped at 256 entries.
      for (size_t k = 0; d->constraint.string_list[k] && k < 256; ++k)
        o.Choices.push_back(d->constraint.string_list[k]);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
      // Element 0 holds the length and the values follow: {3, 75, 150, 300} gives Values 75, 150
      // and 300. The length is clamped to 1024.
      const SANE_Int n = std::clamp<SANE_Int>(d->constraint.word_list[0], 0, 1024);
      for (SANE_Int k = 1; k <= n; ++k) o.Values.push_back(number(d->constraint.word_list[k]));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
      o.HasRange = true;
      o.Min = number(d->constraint.range->min);
      o.Max = number(d->constraint.range->max);
      o.Quant = number(d->constraint.range->quant);
    }
    out.push_back(std::move(o));
  }
  return out;
}

bool SaneDevice::FindOption(const std::string& name, SaneOption& out) const {
  // Options rebuilds the whole list on each call, so every lookup queries all descriptors; the
  // first option with a matching name wins.
  for (SaneOption& o : Options())
    if (o.Name == name) {
      out = std::move(o);
      return true;
    }
  return false;
}

double SaneDevice::NumberValue(const SaneOption& o) const {
  const SANE_Option_Descriptor* d = api_->get_option_descriptor(handle_, o.Index);
  // Reads the descriptor again, so the current state counts; an inactive option or a size outside
  // one word to 64 KiB gives 0.
  if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || d->size < static_cast<SANE_Int>(sizeof(SANE_Word)) ||
      d->size > kMaxOptionSize)
    return 0;
  // A vector option: its first element.
  std::vector<SANE_Word> value(static_cast<size_t>(d->size) / sizeof(SANE_Word) + 1);
  if (api_->control_option(handle_, o.Index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
      SANE_STATUS_GOOD)
    return 0;
  return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value[0]) : static_cast<double>(value[0]);
}

std::string SaneDevice::StringValue(const SaneOption& o) const {
  const SANE_Option_Descriptor* d = api_->get_option_descriptor(handle_, o.Index);
  if (!d || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(d->cap) || d->size <= 0 ||
      d->size > kMaxOptionSize)
    return {};
  // One byte more than the option's size, so the text stays terminated even when the backend fills
  // all of it; the last byte is zeroed again after the read.
  std::vector<char> value(static_cast<size_t>(d->size) + 1, '\0');
  if (api_->control_option(handle_, o.Index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
      SANE_STATUS_GOOD)
    return {};
  value.back() = '\0';
  return value.data();
}

bool SaneDevice::SetNumber(const std::string& name, double v, std::string& error) {
  SaneOption o;
  // The option must exist by name, be active now and be settable.
  if (!FindOption(name, o) || !o.Active || !o.Settable) {
    error = "The scanner offers no \"" + name + "\" to set.";
    return false;
  }
  SANE_Word w = 0;
  // Int and Bool values are truncated toward zero: 2.9 becomes 2, and any value from 0 up to but
  // not including 1 sets a Bool false.
  if (o.Kind == SaneValueKind::Fixed)
    w = SANE_FIX(v);
  else if (o.Kind == SaneValueKind::Int || o.Kind == SaneValueKind::Bool)
    w = static_cast<SANE_Word>(v);
  else {
    error = "\"" + name + "\" is not a number.";
    return false;
  }
  const SANE_Option_Descriptor* d = api_->get_option_descriptor(handle_, o.Index);
  if (!d || d->size < static_cast<SANE_Int>(sizeof(SANE_Word)) || d->size > kMaxOptionSize)
    return false;
  // A vector option gets the value in every element.
  std::vector<SANE_Word> value(static_cast<size_t>(d->size) / sizeof(SANE_Word), w);
  SANE_Int info = 0;
  const SANE_Status s =
      api_->control_option(handle_, o.Index, SANE_ACTION_SET_VALUE, value.data(), &info);
  if (s != SANE_STATUS_GOOD) {
    error = "\"" + name + "\" could not be set: " + api_->Status(s);
    return false;
  }
  return true;
}

bool SaneDevice::SetString(const std::string& name, const std::string& v, std::string& error) {
  SaneOption o;
  if (!FindOption(name, o) || !o.Active || !o.Settable || o.Kind != SaneValueKind::String) {
    error = "The scanner offers no \"" + name + "\" to set.";
    return false;
  }
  const SANE_Option_Descriptor* d = api_->get_option_descriptor(handle_, o.Index);
  if (!d || d->size <= 0 || d->size > kMaxOptionSize) return false;
  // The text needs room for its terminating zero: a size of 8 allows at most 7 characters.
  if (v.size() + 1 > static_cast<size_t>(d->size)) {
    error = "\"" + v + "\" is too long for \"" + name + "\".";
    return false;
  }
  // Zero-filled to the full size, which also terminates the copied text.
  std::vector<char> value(static_cast<size_t>(d->size), '\0');
  std::memcpy(value.data(), v.data(), v.size());
  SANE_Int info = 0;
  const SANE_Status s =
      api_->control_option(handle_, o.Index, SANE_ACTION_SET_VALUE, value.data(), &info);
  if (s != SANE_STATUS_GOOD) {
    error = "\"" + name + "\" could not be set to \"" + v + "\": " + api_->Status(s);
    return false;
  }
  return true;
}

namespace {

// Sample x of channel c (0 for a single band) of a row, as 0..255.
uint8_t Sample(const uint8_t* row, int x, int c, int channels, int depth, bool grayLineart) {
  // i counts samples along the row: at depth 16 it becomes the byte offset 2*i, at depth 1 a bit
  // index.
  const size_t i = static_cast<size_t>(x) * channels + c;
  switch (depth) {
    case 8:
      return row[i];
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * i, 2);  // samples are in the machine's byte order
      // Keeps the high byte: 0xABCD becomes 0xAB.
      return static_cast<uint8_t>(v >> 8);
    }
    default: {  // 1 bit, most significant first
      // Sample 10 lies in byte 1 at shift 5.
      const bool bit = (row[i / 8] >> (7 - i % 8)) & 1;
      // Line art: a set bit is black; in colour it is full intensity.
      return grayLineart ? (bit ? 0 : 255) : (bit ? 255 : 0);
    }
  }
}

}  // namespace

FileResult SaneDevice::Scan(Bitmap& out, const std::function<bool(int)>& progress) {
  const char* op = "Scan";
  // Every failure cancels the device before returning, so no scan is left half read.
  const auto fail = [&](const std::string& why) {
    api_->cancel(handle_);
    return FileResult::Fail(FileErrorText(op, name_, why));
  };
  Bitmap result;
  bool first = true;
  bool last = false;
  for (int frame = 0; !last; ++frame) {
    // Separate red, green and blue frames make at most three; a fourth frame is refused.
    if (frame >= 3) return fail("the scanner sent more frames than a picture has");
    SANE_Status s = api_->start(handle_);
    if (s != SANE_STATUS_GOOD) return fail(api_->Status(s));
    SANE_Parameters p{};
    s = api_->get_parameters(handle_, &p);
    if (s != SANE_STATUS_GOOD) return fail(api_->Status(s));
    // The loop ends after the frame the scanner marks as last.
    last = p.last_frame;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
      return fail("samples of " + std::to_string(p.depth) + " bits are not supported");
    const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    // Relies on gray, RGB, red, green and blue being the consecutive frame values; channels is
    // only used after this check.
    if (p.format < SANE_FRAME_GRAY || p.format > SANE_FRAME_BLUE)
      return fail("unknown frame format");
    if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxPixelWidth)
      return fail("a width of " + std::to_string(p.pixels_per_line) + " pixels is not possible");
    // Bytes a line needs at minimum: 100 pixels of 16-bit RGB need (100*3*16+7)/8 = 600, and up to
    // 4*600+64 = 2464 is accepted as padding.
    const int64_t minBytes = (int64_t{p.pixels_per_line} * channels * p.depth + 7) / 8;
    if (p.bytes_per_line < minBytes || p.bytes_per_line > 4 * minBytes + 64)
      return fail("the scanner's line length does not match its width");
    if (p.lines > 0) {
      // Checked up front only when the height is known; a scanner reports lines as -1 until the
      // frame ends.
      if (std::string why = CheckImageSize(p.pixels_per_line, p.lines); !why.empty())
        return fail(why);
    }
    // Rows until the end of the frame; unknown heights are bounded by the size limit.
    const size_t bpl = static_cast<size_t>(p.bytes_per_line);
    // With an unknown height, this many rows of the stated width reach MaxImagePixels; more data
    // fails below.
    const uint64_t maxRows = MaxImagePixels() / static_cast<uint64_t>(p.pixels_per_line);
    std::vector<uint8_t> data;
    if (p.lines > 0) data.reserve(bpl * static_cast<size_t>(p.lines));
    std::vector<uint8_t> chunk(1 << 16);
    while (true) {
      SANE_Int got = 0;
      s = api_->read(handle_, chunk.data(), static_cast<SANE_Int>(chunk.size()), &got);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD) return fail(api_->Status(s));
      if (got < 0 || got > static_cast<SANE_Int>(chunk.size()))
        return fail("the scanner sent a bad block");
      data.insert(data.end(), chunk.begin(), chunk.begin() + got);
      // Checked after every block, so an endless stream stops at the limit.
      if (data.size() / bpl > maxRows) return fail("the picture is larger than the size limit");
      if (progress && p.lines > 0) {
        const int pct =
            static_cast<int>(std::min<uint64_t>(100, data.size() * 100 / (bpl * p.lines)));
        // The callback returning false cancels the scan.
        if (!progress(pct)) return fail("cancelled");
      }
    }
    int rows = static_cast<int>(data.size() / bpl);
    // Data beyond the announced height is ignored, and a trailing partial row is dropped by the
    // integer division.
    if (p.lines > 0) rows = std::min(rows, static_cast<int>(p.lines));
    if (rows <= 0) return fail("the scanner sent no picture");
    if (first) {
      result.SetSize(p.pixels_per_line, rows);
      // Zeroed so the colours that later single-colour frames have not delivered yet stay 0.
      std::memset(result.Data(), 0, result.ByteSize());
      first = false;
    } else if (result.Width() != p.pixels_per_line) {
      // Later frames must match the first frame's width; their height may differ, and only the
      // rows both have are copied.
      return fail("the frames of the picture differ in width");
    }
    const int h = std::min(rows, result.Height());
    // Only gray frames treat 1-bit samples as line art, where a set bit is black.
    const bool lineart = p.format == SANE_FRAME_GRAY;
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = data.data() + bpl * static_cast<size_t>(y);
      uint8_t* dst = result.ScanLine(y);
      for (int x = 0; x < result.Width(); ++x) {
        uint8_t* px = dst + 3 * x;
        switch (p.format) {
          case SANE_FRAME_GRAY:
            px[0] = px[1] = px[2] = Sample(src, x, 0, 1, p.depth, lineart);
            break;
          case SANE_FRAME_RGB:
            // RGB samples are stored in the bitmap as blue, green, red.
            px[2] = Sample(src, x, 0, 3, p.depth, false);
            px[1] = Sample(src, x, 1, 3, p.depth, false);
            px[0] = Sample(src, x, 2, 3, p.depth, false);
            break;
          // Each single-colour frame fills one byte of every pixel and leaves the others as
          // earlier frames set them.
          case SANE_FRAME_RED:
            px[2] = Sample(src, x, 0, 1, p.depth, false);
            break;
          case SANE_FRAME_GREEN:
            px[1] = Sample(src, x, 0, 1, p.depth, false);
            break;
          case SANE_FRAME_BLUE:
            px[0] = Sample(src, x, 0, 1, p.depth, false);
            break;
          default:
            break;
        }
      }
    }
  }
  // Ends the device's scan after the last frame, so the next start begins afresh.
  api_->cancel(handle_);
  // The bitmap is swapped in only here, so every failure leaves out unchanged.
  out.Swap(result);
  return {};
}

#else  // no SANE headers at build time

// Stubs: opening and scanning report that this build has no scanner support, and the queries
// return empty results.
struct SaneSession::Api {};
SaneSession::SaneSession() = default;
SaneSession::~SaneSession() = default;
bool SaneSession::Open(std::string& error) {
  error = "This build has no scanner support (SANE).";
  return false;
}
std::vector<SaneDeviceInfo> SaneSession::Devices(std::string&) { return {}; }
std::unique_ptr<SaneDevice> SaneSession::OpenDevice(const std::string&, std::string& error) {
  error = "This build has no scanner support (SANE).";
  return nullptr;
}
SaneDevice::SaneDevice(const SaneSession::Api* api, void* handle, std::string name)
    : api_(api), handle_(handle), name_(std::move(name)) {}
SaneDevice::~SaneDevice() = default;
std::vector<SaneOption> SaneDevice::Options() const { return {}; }
bool SaneDevice::FindOption(const std::string&, SaneOption&) const { return false; }
double SaneDevice::NumberValue(const SaneOption&) const { return 0; }
std::string SaneDevice::StringValue(const SaneOption&) const { return {}; }
bool SaneDevice::SetNumber(const std::string&, double, std::string&) { return false; }
bool SaneDevice::SetString(const std::string&, const std::string&, std::string&) { return false; }
FileResult SaneDevice::Scan(Bitmap&, const std::function<bool(int)>&) {
  return FileResult::Fail("Scan: this build has no scanner support (SANE)");
}

#endif

}  // namespace tv::app
