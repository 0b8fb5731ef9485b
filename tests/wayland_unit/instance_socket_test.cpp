// The socket through which the starts of one desktop session find each other, in a runtime
// folder of the test's own: who may claim it, what the playing start takes from a later one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include "platform/wayland/InstanceSocket.h"

using waylandbackend::InstanceSocket;
using Claimed = waylandbackend::InstanceSocket::Claimed;

namespace {

// Each test gets its own runtime folder from mkdtemp, which creates it with mode 0700, and points
// XDG_RUNTIME_DIR at it. That folder is where InstanceSocketPath looks, so tests never meet a real
// session's socket.
class InstanceSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TEST_TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/instance-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    runtime_ = folder;
    // The overwrite flag of 1 replaces whatever the test runner's environment holds.
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  }
  void TearDown() override { std::filesystem::remove_all(runtime_); }

  // A client of the socket that sends `bytes` and closes.
  void Send(const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = waylandbackend::InstanceSocketPath().Path;
    // The value-initialised sockaddr_un keeps the path NUL-terminated, since memcpy copies no
    // terminator.
    std::memcpy(a.sun_path, path.data(), path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // MSG_NOSIGNAL turns a peer that already closed into a failed send instead of a SIGPIPE that
    // would end the test binary.
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

  std::string runtime_;
};

TEST_F(InstanceSocketTest, ALaterStartHandsItsTokenToThePlayingOne) {
  InstanceSocket playing = InstanceSocket::Claim([] { return std::string("unused"); });
  ASSERT_EQ(playing.Outcome(), Claimed::kPlays);
  // The later Claim runs on its own thread because it waits for the playing start to accept and
  // answer, which only the main thread's Accept does.
  auto later = std::async(std::launch::async, [] {
    return InstanceSocket::Claim([] { return std::string("1a268bcdd3813828d9f2aee11206e5cc"); })
        .Outcome();
  });
  const auto request = playing.Accept();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Token, "1a268bcdd3813828d9f2aee11206e5cc");
  // Closing the accepted descriptor is the whole answer the later start waits for, after which its
  // Outcome is kAsked.
  close(request->Fd);  // answered: the later start goes
  EXPECT_EQ(later.get(), Claimed::kAsked);
}

TEST_F(InstanceSocketTest, WhatIsNoTokenIsRefused) {
  InstanceSocket playing = InstanceSocket::Claim([] { return std::string(); });
  ASSERT_EQ(playing.Outcome(), Claimed::kPlays);
  // These are a line of 4201 bytes, a line with a space, and two lines. Each still yields a
  // request, with Fd -1 and an empty Token, so the playing start keeps accepting.
  for (const std::string& bytes :
       {std::string(4200, 'x') + "\n", std::string("two words\n"), std::string("a\nb\n")}) {
    Send(bytes);
    const auto request = playing.Accept();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Fd, -1);
    EXPECT_EQ(request->Token, "");
  }
}

TEST_F(InstanceSocketTest, ASocketLeftByAStartThatIsGoneIsTakenOver) {
  {
    // Its destructor runs at the closing brace, before the stale file is made.
    InstanceSocket first = InstanceSocket::Claim([] { return std::string(); });
    ASSERT_EQ(first.Outcome(), Claimed::kPlays);
  }
  // As a start killed would leave it: a socket file that nothing listens on.
  const std::string path = waylandbackend::InstanceSocketPath().Path;
  const int left = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.data(), path.size());
  ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Bound but never listening, the file refuses connections, and Claim must still win kPlays over
  // it.
  close(left);
  EXPECT_EQ(InstanceSocket::Claim([] { return std::string(); }).Outcome(), Claimed::kPlays);
}

TEST_F(InstanceSocketTest, ARuntimeFolderOthersCanEnterIsNotUsed) {
  // 0755 lets group and others enter the folder.
  ASSERT_EQ(chmod(runtime_.c_str(), 0755), 0);
  EXPECT_NE(waylandbackend::InstanceSocketPath().Fault.find("is not this user's alone"),
            std::string::npos);
  EXPECT_EQ(InstanceSocket::Claim([] { return std::string(); }).Outcome(), Claimed::kAlone);
  // With no runtime folder at all, Claim yields kAlone rather than failing.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(waylandbackend::InstanceSocketPath().Fault, "XDG_RUNTIME_DIR is not set to a folder");
  EXPECT_EQ(InstanceSocket::Claim([] { return std::string(); }).Outcome(), Claimed::kAlone);
}

}  // namespace
