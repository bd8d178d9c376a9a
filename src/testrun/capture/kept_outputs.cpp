#include "testrun/capture/kept_outputs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "testrun/files/report_descriptors.hpp"

namespace corvane::testrun {
namespace {

// The file of kept outputs and how far it is written. Never freed: a report may read
// a kept output until the process ends.
struct KeptFile {
  std::mutex mutex;
  int fd = -1;
  std::uint64_t end = 0;
  bool failed = false;  ///< no file could be made: the next outputs stay where they are
};

KeptFile& kept_file() {
  static KeptFile* const file = new KeptFile();
  return *file;
}

bool write_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    offset += static_cast<std::uint64_t>(wrote);
  }
  return true;
}

// One output's bytes in the file.
class KeptInFile final : public CaseOutput::Source {
 public:
  KeptInFile(int fd, std::uint64_t offset, std::uint64_t length, char last)
      : fd_(fd), offset_(offset), length_(length), last_(last) {}

  bool empty() const override { return length_ == 0; }
  char last_byte() const override { return last_; }

  void read_pieces(PieceUse use, void* context) const noexcept override {
    char buffer[8192];
    std::uint64_t done = 0;
    while (done < length_) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, length_ - done));
      const ssize_t got = ::pread(fd_, buffer, wanted, static_cast<off_t>(offset_ + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      use(context, {buffer, static_cast<std::size_t>(got)});
      done += static_cast<std::uint64_t>(got);
    }
  }

 private:
  int fd_;
  std::uint64_t offset_;
  std::uint64_t length_;
  char last_;
};

struct Copy {
  int fd;
  std::uint64_t at;
  bool ok = true;
};

}  // namespace

std::optional<CaseOutput> keep_in_file(const CaseOutput::Source& pieces,
                                       const std::string& directory) {
  if (pieces.empty()) return CaseOutput();
  KeptFile& file = kept_file();
  const std::lock_guard lock(file.mutex);
  if (file.failed) return std::nullopt;
  if (file.fd < 0) {
    file.fd = open_unnamed_file(directory, "testrun-kept");
    if (file.fd < 0) {
      file.failed = true;
      return std::nullopt;
    }
  }
  const std::uint64_t start = file.end;
  Copy copy{file.fd, start};
  pieces.read_pieces(
      [](void* context, std::string_view piece) {
        auto* into = static_cast<Copy*>(context);
        if (!into->ok) return;
        into->ok = write_at(into->fd, piece, into->at);
        into->at += piece.size();
      },
      &copy);
  // A failed write leaves its bytes past the end, where the next output overwrites them.
  if (!copy.ok) return std::nullopt;
  file.end = copy.at;
  return CaseOutput(std::shared_ptr<const CaseOutput::Source>(
      std::make_shared<const KeptInFile>(file.fd, start, copy.at - start, pieces.last_byte())));
}

}  // namespace corvane::testrun
