/*
 * Reads, checks, creates and replaces files through POSIX calls, turning a failed call's errno
 * into a message for the caller. Reading and checking accept only regular files within a byte
 * limit. A replacement goes through open, write and commit: bytes gather in a temporary file
 * beside the target, and a rename puts it in place. The descriptor and temporary name held by the
 * object say what is left to clean up, so each step that finishes with one resets it. Both writing
 * paths share one loop that copes with short writes.
 */
#include "engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace eng {

namespace fs = std::filesystem;

namespace {
std::string failure(const std::string& what, const fs::path& file, int err) {
  return what + " " + file.string() + ": " + std::strerror(err);
}

/// Writes everything; 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes) {
  const char* at = bytes.data();
  size_t left = bytes.size();
  // One write may take only part of the bytes: if 4 of 10 are taken, the pointer moves on by 4 and
  // 6 are left for the next turn.
  while (left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so it is reported as a full disk; looping on it
    // might never end.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    at += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}
}  // namespace

ReadResult readRegularFile(const fs::path& file, size_t maxBytes, std::string* text, std::string* error) {
  // O_NONBLOCK: opening a FIFO with no writer would wait for one forever.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    // A missing file leaves both *text and *error as they were; callers tell it apart by the
    // result alone.
    if (err == ENOENT) return ReadResult::Absent;
    *error = failure("can't open", file, err);
    return ReadResult::Refused;
  }
  struct stat st {};
  ReadResult result = ReadResult::Refused;
  // Asks the open descriptor rather than the path, so the file checked is the one read even if the
  // name is moved meanwhile.
  if (::fstat(fd, &st) != 0) {
    *error = failure("can't look at", file, errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = file.string() + " is not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    *error = file.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
  } else {
    text->clear();
    text->reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    result = ReadResult::Ok;
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = failure("can't read", file, errno);
        result = ReadResult::Refused;
        break;
      }
      if (n == 0) break;
      text->append(buf, static_cast<size_t>(n));
      if (text->size() > maxBytes) {  // it grew while we read
        *error = file.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        result = ReadResult::Refused;
        break;
      }
    }
  }
  ::close(fd);
  // A refusal part way through leaves no partial text behind.
  if (result != ReadResult::Ok) text->clear();
  return result;
}

// The limit is inclusive: with maxBytes 100, a file of 100 bytes is Ok and one of 101 is Refused.
// *bytes is set only on Ok.
ReadResult checkRegularFile(const fs::path& file, uint64_t maxBytes, uint64_t* bytes, std::string* error) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    int err = errno;
    if (err == ENOENT) return ReadResult::Absent;
    *error = failure("can't look at", file, err);
    return ReadResult::Refused;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = file.string() + " is not a regular file";
    return ReadResult::Refused;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    *error = file.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
    return ReadResult::Refused;
  }
  *bytes = static_cast<uint64_t>(st.st_size);
  return ReadResult::Ok;
}

bool ReplacementFile::open(const fs::path& target, ReplacementFile* out, std::string* error) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // A rename over a device node or a FIFO would replace it (a link to a
    // regular file is replaced by the new file, its target left alone).
    if (!S_ISREG(st.st_mode)) {
      *error = target.string() + " is not a regular file; not replacing it";
      return false;
    }
  } else if (errno != ENOENT) {
    *error = failure("can't look at", target, errno);
    return false;
  }
  // The temporary file sits in the target's own folder because rename can't cross file systems.
  // mkostemp overwrites the six X's in this string, which then holds the real name.
  std::string pattern = target.string() + ".tmp-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = failure("can't create a file beside", target, errno);
    return false;
  }
  ::fchmod(fd, 0644);  // mkostemp makes it private; a save is an ordinary file
  // Whatever *out was still holding is dropped only now, so a failed open leaves it untouched.
  out->discard();
  out->fd_ = fd;
  out->target_ = target;
  out->temp_ = pattern;
  return true;
}

// The members start at their defaults, so the discard inside the assignment finds nothing to clean
// up.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept { *this = std::move(other); }

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = other.fd_;
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    // The source must give up both descriptor and name, or its destructor would close and unlink
    // what now belongs here.
    other.fd_ = -1;
    other.temp_.clear();
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { discard(); }

// Can be called repeatedly: a closed descriptor is -1 and a finished name is empty, and both are
// skipped.
void ReplacementFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplacementFile::write(std::string_view bytes, std::string* error) {
  if (fd_ < 0) {
    *error = "nothing open to write";
    return false;
  }
  if (int err = writeAll(fd_, bytes)) {
    *error = failure("can't write", target_, err);
    // After a failed write the object is closed, so a later commit is refused and a half-written
    // file can't reach the target.
    discard();
    return false;
  }
  return true;
}

NewFile writeNewFile(const fs::path& file, std::string_view bytes, std::string* error) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Exists is an answer rather than an error, so *error is not set.
    if (errno == EEXIST) return NewFile::Exists;
    *error = failure("can't create", file, errno);
    return NewFile::Failed;
  }
  int err = writeAll(fd, bytes);
  if (!err && ::fdatasync(fd) != 0) err = errno;
  // The descriptor is closed whatever happened before, and the first error is the one kept.
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    ::unlink(file.c_str());
    *error = failure("can't write", file, err);
    return NewFile::Failed;
  }
  return NewFile::Written;
}

bool ReplacementFile::commit(bool durable, std::string* error) {
  if (fd_ < 0) {
    *error = "nothing open to commit";
    return false;
  }
  // The data is on disk before the rename makes it the file.
  if (durable && ::fdatasync(fd_) != 0) {
    *error = failure("can't write", target_, errno);
    discard();
    return false;
  }
  int fd = fd_;
  // Cleared before the close, so that discard doesn't close the same number again if close fails.
  fd_ = -1;
  if (::close(fd) != 0) {
    *error = failure("can't write", target_, errno);
    discard();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    *error = failure("can't replace", target_, errno);  // before the clean-up can change errno
    discard();
    return false;
  }
  // The temporary name no longer exists, so there is nothing left to unlink. From here the target
  // is the new file, even if the folder sync below returns false.
  temp_.clear();
  if (durable) {
    fs::path dir = target_.parent_path();
    // A bare name such as "save.json" has an empty parent path, which means the current folder.
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = dfd >= 0 && ::fsync(dfd) == 0;
    // Kept before the close below can change it.
    int err = errno;
    if (dfd >= 0) ::close(dfd);
    if (!synced) {
      *error = failure("can't sync the folder of", target_, err);
      return false;
    }
  }
  return true;
}

bool replaceFile(const fs::path& target, std::string_view bytes, bool durable, std::string* error) {
  ReplacementFile file;
  // Stops at the first step that fails, with that step's message in *error; the local object's
  // destructor removes any leftover temporary file.
  return ReplacementFile::open(target, &file, error) && file.write(bytes, error) && file.commit(durable, error);
}

}  // namespace eng
