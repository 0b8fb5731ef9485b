#include "platform/sdl/wayland/LeftoverLibraries.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace sdlbackend {
namespace {

struct Mapping {
  std::uintptr_t Start = 0;
  std::uintptr_t End = 0;
  std::string Permissions;
  std::string Path;
  bool Copied = false;  // some page of it is the program's own copy (written: relocations)
};

// The file mappings of the program, from /proc/self/smaps.
std::vector<Mapping> FileMappings() {
  std::vector<Mapping> found;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  Mapping* current = nullptr;
  while (std::getline(smaps, line)) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    const std::size_t dash = first.find('-');
    if (dash != std::string::npos && first.back() != ':') {
      // A mapping's first line: "start-end perms offset device inode path".
      Mapping m;
      std::string offset, device, inode;
      in >> m.Permissions >> offset >> device >> inode;
      std::getline(in >> std::ws, m.Path);
      current = nullptr;
      if (m.Path.empty() || m.Path[0] != '/') continue;
      m.Start = std::stoull(first.substr(0, dash), nullptr, 16);
      m.End = std::stoull(first.substr(dash + 1), nullptr, 16);
      found.push_back(m);
      current = &found.back();
    } else if (current && first == "Anonymous:") {
      long kib = 0;
      in >> kib;
      current->Copied = kib > 0;
    }
  }
  return found;
}

}  // namespace

std::set<std::string> MappedFiles() {
  std::set<std::string> files;
  for (const Mapping& m : FileMappings()) files.insert(m.Path);
  return files;
}

void ReleaseLeftoverLibraries(const std::set<std::string>& before) {
  for (const Mapping& m : FileMappings()) {
    if (before.count(m.Path) || m.Permissions.find('w') != std::string::npos) continue;
    const auto start = reinterpret_cast<void*>(m.Start);
    if (!m.Copied) {
      // Every page is the file's own: dropped, it comes back from the file if ever used again
      // (the library's clean-up at exit). Such pages are mostly shared with other programs'
      // copies of the library, which the kernel's reclaim would not take from us.
      madvise(start, m.End - m.Start, MADV_DONTNEED);
    } else {
#ifdef MADV_PAGEOUT
      // Written by the loader (relocations): reclaimed where the kernel can, never dropped.
      madvise(start, m.End - m.Start, MADV_PAGEOUT);
#endif
    }
  }
}

}  // namespace sdlbackend
