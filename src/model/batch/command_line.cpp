/*
 * Reads the batch command line in two passes that share one Scanner layout. The first pass
 * collects the raster inputs that are readable and accepted, and splits them into runs at each
 * folder, project or mask step, so that DecodeAhead can decode them on worker threads. The second
 * pass, with a fresh Scanner, walks the same steps, takes the decoded pictures in order, loads
 * every other input itself and records each unusable value in Failures. RunCommandLine then
 * measures the bounds of all layers and writes one project or flattened picture, with
 * WritePictureOutput staging standard output through a temporary file.
 */
#include "model/batch/command_line.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>

#include "engine/bitmap.h"
#include "engine/diagnostics.h"
#include "engine/parallel.h"
#include "model/batch/command_line_scan.h"
#include "model/batch/decode_ahead.h"
#include "model/codecs/picture_probe.h"
#include "model/codecs/raster_manager.h"
#include "model/document/flatten.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/io/image_limits.h"
#include "model/io/text_case.h"
#include "model/shell/app_info.h"

namespace tv {

namespace cmdline {

// An exception that reached a command's boundary, as the reason of a failure.
std::string ExceptionText(const std::exception& e) {
  // The text of bad_alloc::what() is implementation-defined, so a fixed reason replaces it; any
  // other exception reports its own what().
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "not enough memory";
  return e.what();
}

std::optional<uint8_t> ParseAlphaValue(const std::string& arg) {
  char* end = nullptr;
  const long v = std::strtol(arg.c_str(), &end, 10);
  // The empty check matters because strtol on "" stops at the terminator and returns 0. Trailing
  // text ("12x") and values outside the range ("-1", "256") are rejected.
  if (arg.empty() || *end != '\0' || v < 0 || v > 255) return std::nullopt;
  return static_cast<uint8_t>(v);
}

std::string BadAlphaText(const std::string& arg) {
  return "-Alpha \"" + arg + "\": not an opacity from 0 to 255";
}

bool EqualsNoCase(const std::string& a, const char* b) { return SameText(a, b); }

namespace {

std::string Expand(const std::string& arg) {
  std::error_code ec;
  const auto p = std::filesystem::absolute(arg, ec);
  // When absolute() fails the argument is kept as typed; otherwise it is normalized, e.g.
  // "a/../b.jpg" in /w becomes "/w/b.jpg".
  return ec ? arg : p.lexically_normal().string();
}

// A value names a folder only when the last part of it has no dot, so that
// "./pics" and "/home/a.b/pics" are folders and "pics.d" is a file.
bool NameHasDot(const std::string& arg) {
  std::string s = arg;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return FileNameOnly(s).find('.') != std::string::npos;
}

}  // namespace

std::string OutputWithoutValueText() { return "-Out: no output file follows the switch"; }

std::string HelpInPathText(const std::string& arg) {
  // Only an exact "/?" is a plain request; any longer argument containing it was meant as
  // something else and gets a warning.
  if (arg == "/?") return "";
  return "\"" + arg + "\" was taken as a help request (it contains \"/?\"), not as a file";
}

std::string IgnoredArgumentText(const std::string& arg, const Scanner& scan) {
  if (arg.size() > 1 && arg[0] == '-') return "\"" + arg + "\": unknown switch, ignored";
  // Mask and output names reach Ignored only when they lack a dot, so the hint is about the
  // extension.
  if (!scan.ReadingInputs())
    return "\"" + arg + "\": a mask or output name needs an extension, ignored";
  return "\"" + arg + "\": no such folder (a name without a dot names a folder), ignored";
}

std::string MaskWithoutLayerText(const std::string& path) {
  return FileErrorText("Load mask", path, "there is no layer to take it (-Msk follows an input)");
}

bool IsProjectExtension(const std::string& ext) { return ext == ".ris" || ext == ".riz"; }

Step Scanner::Next(const std::string& arg) {
  // Help is checked before a pending value, so "-Alpha /?" shows help and -Alpha keeps waiting for
  // its value. After "--" a "/?" is part of a file name.
  if (!filesOnly_ && arg.find("/?") != std::string::npos) return {Step::Help, {}};
  // A waiting switch takes the next argument verbatim, even one that looks like a switch: "-Alpha
  // -Out" yields AlphaValue "-Out".
  if (expect_ != Step::Ignored) {
    const Step::Kind kind = expect_;
    expect_ = Step::Ignored;
    return {kind, arg};
  }
  if (!filesOnly_) {
    // "--" also forces input mode, so the names after it are inputs even when -Msk or -Out came
    // before.
    if (arg == "--") {  // inputs follow, whatever their names
      filesOnly_ = true;
      mode_ = Mode::Input;
      return {Step::Switch, {}};
    }
    if (EqualsNoCase(arg, "-Close")) return {Step::Switch, {}};
    // The comma operator sets the mode, then returns the Switch step.
    if (EqualsNoCase(arg, "-Inn")) return mode_ = Mode::Input, Step{Step::Switch, {}};
    if (EqualsNoCase(arg, "-Msk")) return mode_ = Mode::Mask, Step{Step::Switch, {}};
    if (EqualsNoCase(arg, "-Out")) return mode_ = Mode::Output, Step{Step::Switch, {}};
    const std::pair<const char*, Step::Kind> valued[] = {{"-Alpha", Step::AlphaValue},
                                                         {"-Quality", Step::QualityValue},
                                                         {"-Dither", Step::DitherValue},
                                                         {"-Format", Step::FormatValue}};
    // A valued switch sets expect_ so the next argument becomes its value; the mode is left as it
    // was.
    for (const auto& [name, kind] : valued)
      if (EqualsNoCase(arg, name)) return expect_ = kind, Step{Step::Switch, {}};
  }
  // "-" has no dot, so without this test it would fall into Ignored; it names standard output only
  // in output mode.
  if (mode_ == Mode::Output && arg == kStandardOutput) return {Step::Output, arg};
  // A dotless name is a folder only while reading inputs and only if it exists on disk; every
  // other dotless name is ignored.
  if (!NameHasDot(arg)) {
    if (mode_ == Mode::Input && IsFolder(arg)) return {Step::Folder, arg};
    return {Step::Ignored, arg};
  }
  // Expansion happens only after the dot test, which looks at the argument as typed.
  const std::string full = Expand(arg);
  switch (mode_) {
    case Mode::Input:
      return {IsProjectExtension(LowerExtension(full)) ? Step::Project : Step::Raster, full};
    case Mode::Mask:
      return {Step::Mask, full};
    case Mode::Output:
      return {Step::Output, full};
  }
  // No Mode value reaches this return; it keeps the function's end defined.
  return {Step::Ignored, arg};
}

const char* Scanner::PendingSwitch() const {
  switch (expect_) {
    case Step::AlphaValue:
      return "-Alpha";
    case Step::QualityValue:
      return "-Quality";
    case Step::DitherValue:
      return "-Dither";
    case Step::FormatValue:
      return "-Format";
    default:
      return nullptr;
  }
}

std::string MissingValueText(const char* pendingSwitch) {
  const std::string name = pendingSwitch;
  if (name == "-Alpha") return "-Alpha: the opacity value is missing";
  if (name == "-Quality") return "-Quality: the JPEG quality value is missing";
  if (name == "-Dither") return "-Dither: \"on\" or \"off\" is missing";
  // PendingSwitch returns only four names, so any name not matched above is -Format.
  return "-Format: the format of the output \"-\" is missing";
}

PictureWriteOptions StartingWriteOptions() {
  PictureWriteOptions o;
  o.JpegQuality = kJpegQuality;  // a script's result must not follow the editor's last export
  // Unlike the quality, dithering follows the setting the editor saved.
  o.GifDither = SavedWriteOptions().GifDither;
  return o;
}

std::string TakeOutputValue(const Step& step, CommandLineState& state) {
  const std::string& v = step.path;
  switch (step.kind) {
    case Step::QualityValue: {
      char* end = nullptr;
      const long q = std::strtol(v.c_str(), &end, 10);
      // The same checks as ParseAlphaValue, over 1..100; a rejected value leaves the earlier
      // quality in place.
      if (v.empty() || *end != '\0' || q < 1 || q > 100)
        return "-Quality \"" + v + "\": not a JPEG quality from 1 to 100, ignored";
      state.WriteOptions.JpegQuality = static_cast<int>(q);
      return "";
    }
    case Step::DitherValue:
      if (EqualsNoCase(v, "on") || EqualsNoCase(v, "off")) {
        // The match ignores case, so "ON" turns dithering on.
        state.WriteOptions.GifDither = EqualsNoCase(v, "on");
        return "";
      }
      return "-Dither \"" + v + "\": not \"on\" or \"off\", ignored";
    case Step::FormatValue: {
      // Both spellings of a format map to one extension, which is what EncodeRaster receives for
      // the output "-".
      static const std::pair<const char*, const char*> kFormats[] = {
          {"jpg", ".jpg"}, {"jpeg", ".jpg"}, {"png", ".png"}, {"bmp", ".bmp"},
          {"gif", ".gif"}, {"tif", ".tif"},  {"tiff", ".tif"}};
      for (const auto& [name, ext] : kFormats)
        if (EqualsNoCase(v, name)) {
          // The last valid -Format wins.
          state.OutputFormat = ext;
          return "";
        }
      return "-Format \"" + v + "\": not one of jpg, png, bmp, gif, tif, ignored";
    }
    default:
      return "";
  }
}

}  // namespace cmdline

namespace {

using cmdline::EqualsNoCase;
using cmdline::ExceptionText;
using cmdline::IsProjectExtension;
using cmdline::Scanner;
using cmdline::Step;

// The steps whose files the parse loads itself, reserving decode memory.
bool LoadsInTheParse(Step::Kind kind) {
  // These steps load on the parse's own thread, so each one ends a run of rasters decoded ahead;
  // both passes must agree on this test.
  return kind == Step::Folder || kind == Step::Project || kind == Step::Mask;
}

void SetAlpha(TRasImageList& list, size_t from, std::optional<uint8_t> alpha) {
  if (!alpha) return;
  // Only layers added since `from` are touched, and without any -Alpha they keep the opacity they
  // were loaded with.
  for (size_t i = from; i < list.size(); ++i)
    if (list[i]) list[i]->Alpha = *alpha;
}

}  // namespace

std::string GetCommandLineHelp(const std::string& app) {
  // Each line ends in two carriage returns; CommandLineHelpForTerminal turns each pair into one
  // line feed.
  const std::string end = "\r\r";
  const auto line = [&](const std::string& usage, const char* what) {
    return "  " + app + usage + "  -> " + what + end;
  };
  return "[ " + app + " ] Commandline Options:" + end + line(" /?", "Help Info") +
         line(" -Close", "Close without Show Window") +
         line(" -Inn xxx.jpg xxx.gif xxx.bmp", "Input Image Files") +
         line(" -Msk xxx.jpg xxx.gif xxx.bmp", "Input Mask Image Files (must followup -Inn)") +
         line(" -Out xxx.jpg", "Output Image File") +
         line(" -Alpha 128", "Opacity of the Following Input Image Files (0..255)") +
         line(" -Out xxx.png", "Lossless Output Image File (.png, .tif)") +
         line(" -Quality 75", "JPEG Quality of the Output (1..100, default 90)") +
         line(" -Dither off", "GIF Output without Dithering (on: default, >256 colours)") +
         line(" -Out - -Format png", "Output to Standard Output as jpg png bmp gif tif (png)") +
         line(" -- -Close.jpg", "Everything after -- is an Input File or Folder") + "EX:" + end +
         line(" -Inn 1.jpg 2.bmp -Out 3.jpg", "Load 1.jpg, 2.bmp, Save to 3.jpg") +
         line(" -Inn 1.ris 2.riz -Inn 2.bmp -Msk 2Msk.bmp -Inn 3.bmp -Out 3.jpg",
              "Load 1.jpg, 2.bmp, mask for 2.bmp,  Save to 3.jpg");
}

std::string CommandLineHelpForTerminal(const std::string& appName) {
  std::string text = GetCommandLineHelp(appName);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A pair "\r\r" becomes one '\n'; a lone '\r' is copied as it is.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\r') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

CommandLineState ParseCommandLine(TRasImageManager& manager, const std::vector<std::string>& args,
                                  TRasImageList& list, const CommandLineMessageSink& show) {
  CommandLineState state;
  state.WriteOptions = cmdline::StartingWriteOptions();
  // Declared before `ahead`, so the decode threads are joined before this scope ends.
  DecodeBudgetScope budget;
  bool outputGiven = false;
  bool outputPending = false;  // a -Out switch still waits for its value
  std::optional<uint8_t> alpha;
  // Things asked for that were not done: reported, and the run ends with status 1.
  auto warn = [&](const std::string& text) { state.Failures.push_back(text); };

  // Scan once to find the raster inputs and start decoding them.
  std::vector<std::string> rasterPaths;
  // Maps each argument index to its index in rasterPaths, or -1 when the argument is not decoded
  // ahead.
  std::vector<long> rasterSlot(args.size(), -1);
  std::vector<size_t> runEnds;
  {
    Scanner scan;
    for (size_t i = 0; i < args.size(); ++i) {
      // Only readable, accepted files are decoded ahead; the others go to ImportImage in the
      // second pass, which names the reason they fail.
      const Step s = scan.Next(args[i]);
      if (s.kind == Step::Raster && WhyNotReadableFile(s.path).empty() &&
          manager.IsAcceptedFile(s.path)) {
        rasterSlot[i] = static_cast<long>(rasterPaths.size());
        rasterPaths.push_back(s.path);
      }
      // Each loading step closes a run at the count of rasters so far. Example: "a.jpg b.jpg -Msk
      // m.png c.jpg" pushes 2 at m.png and 3 at the end, giving runEnds {2, 3}.
      if (LoadsInTheParse(s.kind)) runEnds.push_back(rasterPaths.size());
    }
    runEnds.push_back(rasterPaths.size());
  }
  // The constructor opens the first run; each later run opens at a loading step of the second
  // pass.
  DecodeAhead ahead(rasterPaths, std::move(runEnds));

  // A fresh Scanner so the steps come out as in the first pass, argument for argument, and
  // rasterSlot[i] stays aligned with args[i].
  Scanner scan;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const Step s = scan.Next(arg);
    // A switch arriving while -Out waits means -Out got no value, as in "-Out -Close"; it is
    // reported once and the wait is cleared.
    if (s.kind == Step::Switch && outputPending) {
      warn(cmdline::OutputWithoutValueText());
      outputPending = false;
    }
    // One value that fails in any way (even by an exception) is reported
    // and skipped; the parse goes on with the next.
    try {
      switch (s.kind) {
        case Step::Help:
          state.HelpShown = true;
          if (show) show(GetCommandLineHelp(AppName()), "");
          // Help found inside a longer argument such as "a/?.jpg" also warns, because that file
          // was not loaded.
          if (std::string why = cmdline::HelpInPathText(arg); !why.empty()) warn(why);
          break;
        case Step::Switch:
          if (EqualsNoCase(arg, "-Close")) state.Close = true;
          if (EqualsNoCase(arg, "-Out")) outputPending = true;
          break;
        case Step::AlphaValue:
          if (const auto v = cmdline::ParseAlphaValue(arg))
            alpha = *v;
          else
            warn(cmdline::BadAlphaText(arg));
          break;
        case Step::QualityValue:
        case Step::DitherValue:
        case Step::FormatValue:
          if (std::string why = cmdline::TakeOutputValue(s, state); !why.empty()) warn(why);
          break;
        case Step::Folder: {
          state.LastFolder = s.path;
          const size_t before = list.size();
          std::vector<std::string> skipped;
          // The skipped files are listed only when the folder import as a whole succeeded.
          if (FileResult r = manager.ImportFolderFiles(s.path, list, &skipped); !r)
            warn(r.Message());
          else
            for (const std::string& f : skipped) warn(f);
          SetAlpha(list, before, alpha);
          break;
        }
        case Step::Project: {
          state.LastInputPath = s.path;
          // Project layers keep their own opacity; -Alpha is not applied to them.
          if (FileResult r = manager.LoadProject(s.path, list); !r) warn(r.Message());
          break;
        }
        case Step::Raster: {
          state.LastInputPath = s.path;
          FileResult r;
          if (rasterSlot[i] >= 0) {
            auto layer = manager.NewRasImage();
            Bitmap transparency;
            // Inputs are taken in command-line order, so DecodeAhead either hands over a finished
            // decode or decodes this one here.
            r = ahead.Take(static_cast<size_t>(rasterSlot[i]), *layer->Image, transparency);
            if (r) {
              manager.DescribePictureLayer(*layer, s.path);
              // The transparency bitmap returned by the decode becomes the layer's alpha mask.
              TakeAlphaMask(*layer, transparency);
              if (alpha) layer->Alpha = *alpha;
              list.push_back(std::move(layer));
            }
          } else {
            // Missing or excluded: the import names the reason.
            r = manager.ImportImage(s.path, list, true);
            // -Alpha is applied to the last layer only.
            if (r) SetAlpha(list, list.size() - 1, alpha);
          }
          if (!r) warn(r.Message());
          break;
        }
        case Step::Mask: {
          // The mask goes onto list.back(), the most recent layer, which may also come from a
          // project or a folder.
          if (list.empty()) {  // no layer to take it
            warn(cmdline::MaskWithoutLayerText(s.path));
            break;
          }
          if (FileResult r = manager.LoadMask(s.path, *list.back()); !r) {
            warn(r.Message());
            // A failed mask is also shown through the sink, with the path as its text and the
            // reason as its detail.
            if (show) show(s.path, r.Message());
          }
          break;
        }
        case Step::Output:
          outputGiven = true;
          outputPending = false;
          // Each later -Out value replaces the earlier one.
          state.OutputPath = s.path;
          break;
        case Step::Ignored:
          warn(cmdline::IgnoredArgumentText(arg, scan));
          break;
      }
    } catch (const std::exception& e) {
      // The failure names the file when the step has one, else the argument itself.
      warn(FileErrorText("Load", s.path.empty() ? arg : s.path, ExceptionText(e)));
    }
    // Runs are opened even after a failed or throwing load, so the count of opened runs keeps pace
    // with runEnds from the first pass.
    if (LoadsInTheParse(s.kind)) ahead.OpenNextRun();
  }
  // Switches still waiting at the end are reported here, because no later argument can trigger the
  // check above.
  if (outputPending) warn(cmdline::OutputWithoutValueText());
  if (const char* pending = scan.PendingSwitch()) warn(cmdline::MissingValueText(pending));
  if (!outputGiven) state.OutputPath.clear();
  // Under a debugger the help is shown even without a help request.
  if (DebuggerAttached() && !state.HelpShown && show) show(GetCommandLineHelp(AppName()), "");
  return state;
}

FileResult WritePictureOutput(const CommandLineState& state, const Bitmap& picture) {
  // A named output is written by its extension; only "-" takes the staged path below.
  if (state.OutputPath != cmdline::kStandardOutput)
    return SaveRaster(state.OutputPath, picture, state.WriteOptions);
  // Encoded whole into an unnamed file first: a reader of the pipe gets a
  // complete picture or nothing, and TIFF and BMP writers may seek.
  const char* name = "standard output";
  FILE* temp = std::tmpfile();
  if (!temp) return FileResult::Fail(FileErrorText("Write picture", name, std::strerror(errno)));
  FileResult r = EncodeRaster(temp, state.OutputFormat, picture, state.WriteOptions, name);
  // Flushed and rewound before copying, so the copy reads the encoded bytes from their start.
  if (r && (std::fflush(temp) != 0 || std::fseek(temp, 0, SEEK_SET) != 0))
    r = FileResult::Fail(FileErrorText("Write picture", name, std::strerror(errno)));
  char buf[1 << 16];
  // Copies until end of file or the first short write, which fails the result and ends the loop.
  while (r) {
    const size_t n = std::fread(buf, 1, sizeof buf, temp);
    if (n == 0) break;
    if (std::fwrite(buf, 1, n, stdout) != n)
      r = FileResult::Fail(FileErrorText("Write picture", name, std::strerror(errno)));
  }
  // ferror tells a read error apart from end of file; stdout is flushed so that a late write error
  // still shows.
  if (r && (std::ferror(temp) || std::fflush(stdout) != 0))
    r = FileResult::Fail(FileErrorText("Write picture", name, std::strerror(errno)));
  // A tmpfile is removed when it is closed.
  std::fclose(temp);
  return r;
}

namespace {

// Writes the requested output; "" on success, else why nothing was written.
std::string WriteOutput(TRasImageManager& manager, const CommandLineState& state,
                        TRasImageList& list, int64_t width, int64_t height,
                        TColor canvasFillColour) {
  const std::string& path = state.OutputPath;
  // A project that cannot be saved cannot be written as a picture either:
  // its extension is no picture format. Its own error names the cause.
  if (IsProjectExtension(LowerExtension(path))) return manager.SaveProject(path, list).Message();
  const char* op = "Write picture";
  if (list.empty()) return FileErrorText(op, path, "there are no layers to write");
  // The canvas obeys the limits of any picture, and it is decoded memory too.
  const std::string canvas = "the work canvas of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels is too large: ";
  // The canvas is checked and reserved before FlattenLayers allocates it, with the same reason
  // text for both checks.
  if (const std::string why = CheckImageSize(width, height); !why.empty())
    return FileErrorText(op, path, canvas + why);
  if (const std::string why = ReservePicture(width, height); !why.empty())
    return FileErrorText(op, path, canvas + why);
  Bitmap picture;
  // The sizes are narrowed only after both checks have passed.
  if (!FlattenLayers(&picture, &list, static_cast<int32_t>(width), static_cast<int32_t>(height),
                     canvasFillColour, false))
    return FileErrorText(op, path, "there are no layers to write");
  return WritePictureOutput(state, picture).Message();
}

}  // namespace

CommandLineOutcome RunCommandLine(TRasImageManager& manager, const std::vector<std::string>& args,
                                  TRasImageList& list, TColor canvasFillColour,
                                  const CommandLineMessageSink& show) {
  CommandLineOutcome out;
  // One budget scope covers both the parse and the output.
  DecodeBudgetScope budget;
  out.Parse = ParseCommandLine(manager, args, list, show);
  const std::string& path = out.Parse.OutputPath;
  // No exception leaves the command: it becomes the reason the output was not written.
  try {
    TRect bounds{};
    int64_t width = 0, height = 0;
    if (manager.GetImagesBounds(&list, bounds)) {
      // In 64 bits: the bounds of two far-apart layers need not fit 32.
      width = std::abs(int64_t{bounds.Right} - bounds.Left);
      height = std::abs(int64_t{bounds.Bottom} - bounds.Top);
      // Example: Left -2000000000 and Right 2000000000 give a width of 4000000000, so WorkWidth
      // stays 0, while the 64-bit width still reaches WriteOutput's checks.
      if (width <= INT32_MAX && height <= INT32_MAX) {
        out.WorkWidth = static_cast<int32_t>(width);
        out.WorkHeight = static_cast<int32_t>(height);
      }
    }
    // Without an output, only the canvas is measured.
    if (!path.empty()) {
      out.OutputError = WriteOutput(manager, out.Parse, list, width, height, canvasFillColour);
      out.OutputWritten = out.OutputError.empty();
    }
  } catch (const std::exception& e) {
    out.OutputWritten = false;
    const std::string why = ExceptionText(e);
    // With no output requested, the exception can only have come from measuring the bounds.
    if (path.empty())
      out.Parse.Failures.push_back("the work canvas cannot be measured: " + why);
    else
      out.OutputError = FileErrorText("Write picture", path, why);
  }
  return out;
}

}  // namespace tv
