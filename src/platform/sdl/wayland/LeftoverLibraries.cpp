#include "platform/sdl/wayland/LeftoverLibraries.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>

namespace sdlbackend {
namespace {

struct Mapping {
  std::uintptr_t Start = 0;
  std::uintptr_t End = 0;
  std::string Permissions;
  std::string Path;
};

template <typename Visit>
void ForEachMapping(Visit visit) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, offset, device, inode;
    Mapping m;
    in >> range >> m.Permissions >> offset >> device >> inode;
    std::getline(in >> std::ws, m.Path);
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos || m.Path.empty() || m.Path[0] != '/') continue;
    m.Start = std::stoull(range.substr(0, dash), nullptr, 16);
    m.End = std::stoull(range.substr(dash + 1), nullptr, 16);
    visit(m);
  }
}

}  // namespace

std::set<std::string> MappedFiles() {
  std::set<std::string> files;
  ForEachMapping([&](const Mapping& m) { files.insert(m.Path); });
  return files;
}

void ReleaseLeftoverLibraries(const std::set<std::string>& before) {
  ForEachMapping([&](const Mapping& m) {
    if (before.count(m.Path) || m.Permissions.find('w') != std::string::npos) return;
    const auto start = reinterpret_cast<void*>(m.Start);
    if (m.Permissions.find('x') != std::string::npos) {
      // Code is never written: dropped, its pages come back from the file if ever run again
      // (the library's clean-up at exit). They are mostly shared with other programs' copies,
      // which the kernel's reclaim would not take from us.
      madvise(start, m.End - m.Start, MADV_DONTNEED);
    } else {
#ifdef MADV_PAGEOUT
      // Read-only data may have been written by the loader (relocations): reclaimed, not
      // dropped, so that nothing is lost.
      madvise(start, m.End - m.Start, MADV_PAGEOUT);
#endif
    }
  });
}

}  // namespace sdlbackend
