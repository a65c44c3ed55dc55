#include "model/project/riz_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "model/document/ras_image_manager.h"
#include "model/io/atomic_file.h"
#include "model/io/byte_source.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/io/paths.h"
#include "model/io/stopwatch.h"
#include "model/io/temp_files.h"
#include "model/project/ris_file.h"
#include "model/project/riz_password.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

std::string Quote(const char* pattern, const std::string& a) {
  std::vector<char> buf(std::strlen(pattern) + a.size() + 16);
  std::snprintf(buf.data(), buf.size(), pattern, a.c_str());
  return buf.data();
}

std::string EntryNameFor(const std::string& archive) { return FileBaseName(archive) + ".ris"; }

std::string FullPath(const std::string& path) {
  std::error_code ec;
  const auto p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

std::string ZipErrorText(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

constexpr char kNotAZip[] = "the file is not a valid Zip file.";

// The project in the clear, between the archive and the layers: an unnamed
// file in the private staging folder, gone with the process however it ends.
struct StagedRis {
  StagedRis() : fd(OpenStagingFile(why)) {}
  ~StagedRis() {
    if (fd >= 0) ::close(fd);
  }
  StagedRis(const StagedRis&) = delete;
  StagedRis& operator=(const StagedRis&) = delete;
  std::string Path() const { return StagingPath(fd); }
  std::string why;
  int fd;
};

// The start of every RIS file: the length byte and the identity text.
constexpr char kRisHead[] = "\x11RIS File Identity";
constexpr size_t kRisHeadSize = sizeof kRisHead - 1;

bool LooksLikeRis(const uint8_t* p, size_t n) {
  return n >= kRisHeadSize && p[0] == kRisHead[0] &&
         strncasecmp(reinterpret_cast<const char*>(p + 1), kRisHead + 1, kRisHeadSize - 1) == 0;
}

// A project entry at the archive's top level, as the writer makes them.
bool IsTopLevelRis(const char* name) {
  const size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".ris") == 0 && !std::strchr(name, '/') &&
         !std::strchr(name, '\\');
}

// The entry named `wanted`; when there is none, the archive's only ".ris"
// entry at its top level, and `wanted` becomes its name: an archive renamed
// after it was saved (as file managers' thumbnail sandboxes rename every
// file they hand over) still opens. Of two or more other projects none is
// guessed. -1 when nothing fits.
zip_int64_t FindProjectEntry(zip_t* za, zip_int64_t count, std::string& wanted) {
  zip_int64_t only = -1;
  int projects = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* n = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!n) continue;
    if (strcasecmp(n, wanted.c_str()) == 0) return i;
    if (IsTopLevelRis(n) && ++projects == 1) only = i;
  }
  if (projects != 1) return -1;
  wanted = zip_get_name(za, static_cast<zip_uint64_t>(only), ZIP_FL_ENC_RAW);
  return only;
}

}  // namespace

FileResult WriteRizArchive(const std::string& archive, const std::string& risPath,
                           const std::string& password) {
  const char* op = "Save RIZ file";
  // libzip writes the archive under a name of our own beside the target,
  // which is then synced and renamed over it: a failure leaves the old file.
  AtomicFile file(archive, /*privateFolder=*/true);
  if (!file.Open()) return FileResult::Fail(FileErrorText(op, archive, file.ErrorText()));
  file.CloseStream();

  int err = 0;
  zip_t* za = zip_open(file.TempPath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    const std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return FileResult::Fail(FileErrorText(op, archive, why));
  }
  const std::string entry = EntryNameFor(archive);
  zip_source_t* src = zip_source_file(za, risPath.c_str(), 0, -1);
  zip_int64_t idx = src ? zip_file_add(za, entry.c_str(), src, ZIP_FL_OVERWRITE) : -1;
  if (idx < 0 && src) zip_source_free(src);
  bool ok = idx >= 0 &&
            zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 9) == 0 &&
            zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), ZIP_EM_TRAD_PKWARE,
                                    password.c_str()) == 0 &&
            zip_set_archive_comment(za, kRizComment,
                                    static_cast<zip_uint16_t>(std::strlen(kRizComment))) == 0;
  if (!ok) {
    const std::string why = ZipErrorText(za);
    zip_discard(za);
    return FileResult::Fail(FileErrorText(op, archive, why));
  }
  if (zip_close(za) != 0) {
    const std::string why = ZipErrorText(za);
    zip_discard(za);
    return FileResult::Fail(FileErrorText(op, archive, why));
  }
  if (!file.Commit()) return FileResult::Fail(FileErrorText(op, archive, file.ErrorText()));
  return {};
}

FileResult ExtractRizArchive(const std::string& archive, const std::string& risPath,
                             const std::string& password, const RizQuestions& q) {
  const char* op = "Load RIZ file";
  auto fail = [&](const std::string& why) {
    return FileResult::Fail(FileErrorText(op, archive, why));
  };
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
  if (!za) {
    if (err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS) return fail(kNotAZip);
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    const std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return fail(why);
  }
  struct Closer {
    zip_t* za;
    ~Closer() { zip_discard(za); }
  } closer{za};

  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count <= 0) return fail("the archive holds no entries");
  // The entry named after the archive; names are matched, never used as paths.
  std::string wanted = EntryNameFor(archive);
  const zip_int64_t idx = FindProjectEntry(za, count, wanted);
  if (idx < 0) return fail("the archive holds no entry named \"" + wanted + "\"");
  zip_stat_t st;
  if (zip_stat_index(za, static_cast<zip_uint64_t>(idx), 0, &st) != 0)
    return fail(ZipErrorText(za));
  // A RIS file addresses at most 2 GB; a larger entry is not one (and would fill the disk).
  if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(INT32_MAX))
    return fail("the entry \"" + wanted + "\" is too large to be a RIS file");
  // The project's pictures take about as much memory as the entry's size.
  if (st.valid & ZIP_STAT_SIZE)
    if (const std::string why = FitsDecodeBudget(st.size); !why.empty())
      return fail("the entry \"" + wanted + "\" is too large: " + why);

  const bool encrypted =
      (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;

  enum class Outcome { Ok, WrongPassword, Crc, Error };
  std::string why;
  // One attempt with one password: the entry's data into risPath.
  auto extract = [&](const std::string& pw) {
    zip_file_t* zf = zip_fopen_index_encrypted(za, static_cast<zip_uint64_t>(idx), 0, pw.c_str());
    if (!zf) {
      const int code = zip_error_code_zip(zip_get_error(za));
      if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD) return Outcome::WrongPassword;
      why = ZipErrorText(za);
      return Outcome::Error;
    }
    const int out = ::open(risPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
      zip_fclose(zf);
      why = std::strerror(errno);
      return Outcome::Error;
    }
    std::vector<uint8_t> buf(size_t{1} << 20);
    uint64_t total = 0;
    Outcome result = Outcome::Ok;
    for (;;) {
      // The head alone first: it tells a wrong password from damage later on.
      const size_t want = total == 0 ? kRisHeadSize : buf.size();
      const zip_int64_t n = zip_fread(zf, buf.data(), want);
      if (n == 0 && total > 0) break;
      if (n < 0) {
        const int code = zip_error_code_zip(zip_file_get_error(zf));
        // The password check covers one byte only: a wrong password that
        // passes it shows as undecodable data from the start. Once the head
        // was read, the password was right and the data is damaged.
        if (code == ZIP_ER_CRC) {
          result = Outcome::Crc;
        } else if (encrypted && total == 0 &&
                   (code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA)) {
          result = Outcome::WrongPassword;
        } else if (code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA) {
          why = "the entry \"" + wanted + "\" is damaged (" +
                zip_error_strerror(zip_file_get_error(zf)) + ")";
          result = Outcome::Error;
        } else {
          why = zip_error_strerror(zip_file_get_error(zf));
          result = Outcome::Error;
        }
        break;
      }
      // Nothing reaches the disk before the data shows a RIS file: a wrong
      // password that passed the one-byte check gives noise here.
      if (total == 0 && !LooksLikeRis(buf.data(), static_cast<size_t>(n))) {
        // Encrypted: a wrong password, unless the whole entry decodes
        // cleanly (then it is simply no project).
        bool clean = true;
        for (zip_int64_t k = n; encrypted && clean && k > 0;) {
          k = zip_fread(zf, buf.data(), buf.size());
          clean = k >= 0;
        }
        if (encrypted && !clean) {
          result = Outcome::WrongPassword;
        } else {
          why = "the entry \"" + wanted + "\" is not a RIS file";
          result = Outcome::Error;
        }
        break;
      }
      total += static_cast<uint64_t>(n);
      if (total > static_cast<uint64_t>(INT32_MAX) ||
          ((st.valid & ZIP_STAT_SIZE) && total > st.size)) {
        why = "the entry holds more data than it declares";
        result = Outcome::Error;
        break;
      }
      if (!WriteAllAt(out, total - static_cast<uint64_t>(n), buf.data(), static_cast<size_t>(n))) {
        why = std::strerror(errno);
        result = Outcome::Error;
        break;
      }
    }
    zip_fclose(zf);
    ::close(out);
    zip_error_clear(za);
    return result;
  };

  std::string pw = password;
  for (int attempt = 0;; ++attempt) {
    const Outcome o = extract(pw);
    if (o == Outcome::Ok) break;
    if (o == Outcome::Error) return fail(why);
    if (o == Outcome::Crc) {
      if (q.Ask &&
          q.Ask(
              Quote("\"%s\" may be corrupted (CRC error).\nExtract this file anyway? ...", wanted)))
        break;
      return fail("the entry \"" + wanted + "\" is damaged (CRC error)");
    }
    std::string answer;
    const bool answered =
        attempt < 3 && q.Password &&
        q.Password(attempt == 0 ? Quote("A new password is required for \"%s\"", wanted)
                                : std::string("Password is invalid, please retry ..."),
                   answer) &&
        !answer.empty() && answer.size() <= kMaxRizPasswordLength;
    if (!answered) {
      if (q.Ask)
        q.Ask(
            "No password was entered so the file will not be extracted...\n"
            "Do you wish to continue extracting other files?");
      return fail("the archive password is wrong");
    }
    pw = answer;
  }
  return {};
}

FileResult TRasImageManager::SaveRiz(const std::string& path, const TRasImageList& list,
                                     uint8_t kind) {
  return SaveRizWithPassword(path, list, kind, RizPassword());
}

FileResult TRasImageManager::SaveRizWithPassword(const std::string& path, const TRasImageList& list,
                                                 uint8_t kind, const std::string& password) {
  const char* op = "Save RIZ file";
  if (list.empty()) return FileResult::Fail(FileErrorText(op, path, "the project has no layers"));
  if (password.empty()) return FileResult::Fail(FileErrorText(op, path, "no password"));
  if (password.size() > kMaxRizPasswordLength)
    return FileResult::Fail(FileErrorText(op, path, "Passwords must be 80 characters or less."));
  const Stopwatch timer;
  WaitCursorScope cursor(*this);
  const std::string full = FullPath(path);
  ForceFolder(FolderOf(full));
  FileResult r;
  {
    StagedRis ris;
    if (ris.fd < 0)
      r = FileResult::Fail(FileErrorText(op, full, "no temporary file: " + ris.why));
    else if (r = WriteRisTo(*this, ris.fd, full, list, kind); r)
      r = WriteRizArchive(full, ris.Path(), password);
  }
  ReportCompleted("Save RIZ file Completed.", timer.ElapsedMs());
  return r;
}

FileResult TRasImageManager::LoadRiz(const std::string& path, TRasImageList& list) {
  const char* op = "Load RIZ file";
  const std::string full = FullPath(path);
  if (const std::string why = WhyNotReadableFile(full); !why.empty())
    return FileResult::Fail(FileErrorText(op, full, why));
  const std::string password = RizPassword();
  if (password.size() > kMaxRizPasswordLength)
    return FileResult::Fail(FileErrorText(op, full, "Passwords must be 80 characters or less."));
  const Stopwatch timer;
  WaitCursorScope cursor(*this);
  DecodeBudgetScope budget;
  FileResult r;
  {
    StagedRis ris;
    if (ris.fd < 0) {
      r = FileResult::Fail(FileErrorText(op, full, "no temporary file: " + ris.why));
    } else {
      r = ExtractRizArchive(full, ris.Path(), password, RizQuestions{OnQuestion, OnPassword});
      // Errors name the archive, not the temporary file.
      if (r) r = LoadRisAs(ris.Path(), full, list);
    }
  }
  ReportCompleted("Load RIZ file Completed.", timer.ElapsedMs());
  return r;
}

}  // namespace tv
