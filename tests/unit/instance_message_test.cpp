// What one start of the toy takes from another: the activation request on Wayland, the selection
// owner's identity on X11. Anything on the machine can answer in a toy's place.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/InstanceMessage.h"

using posixinstance::ActivationRequest;
using posixinstance::kMaxTokenLength;
using posixinstance::OwnerFacts;
using posixinstance::OwnerFault;
using posixinstance::ParseActivationRequest;
using posixinstance::RequestComplete;

// Each token is wrapped by ActivationRequest into what a sender writes and parsed back. It must
// come back unchanged with no fault, and the wrapped form must already count as complete. The
// cases include the empty token and one exactly kMaxTokenLength long.
TEST(ActivationRequest, TokensAsCompositorsGiveThemAreTaken) {
  for (const std::string& token : std::initializer_list<std::string>{
           "0123456789abcdef0123456789abcdef",                       // wlroots
           "gnome-shell/org.kelpodevs.kelpo/1234-0-host_TIME12345",  // startup notification
           "{5f2b7c4e-8a1d-4e6b-9f3a-2c7d1e0b9a84}",                 // kwin
           std::string(kMaxTokenLength, 'x'), ""}) {
    const auto request = ParseActivationRequest(ActivationRequest(token));
    EXPECT_EQ(request.Fault, "") << token;
    EXPECT_EQ(request.Token, token);
    EXPECT_TRUE(RequestComplete(ActivationRequest(token)));
  }
}

// Each malformed input is refused with its reason and yields an empty Token. A token one character
// over the limit is refused whether or not its line ended. The byte named in a fault is the first
// offending one: 195 is the first byte of the two-byte é.
TEST(ActivationRequest, AnythingElseIsRefusedWithItsReason) {
  const struct {
    std::string received;
    const char* fault;
  } cases[] = {
      {"", "nothing"},
      {"abc", "a line without its end"},
      {std::string(kMaxTokenLength + 1, 'x'), "a token longer than 512 characters"},
      {std::string(kMaxTokenLength + 1, 'x') + "\n", "a token longer than 512 characters"},
      {"abc\ndef\n", "more than one line"},
      {"abc\n\n", "more than one line"},
      {"two words\n", "a token with a character other than printable ASCII (byte 32)"},
      {"tab\there\n", "a token with a character other than printable ASCII (byte 9)"},
      {std::string("nul\0x\n", 6), "a token with a character other than printable ASCII (byte 0)"},
      {"caf\xc3\xa9\n", "a token with a character other than printable ASCII (byte 195)"},
      {"crlf\r\n", "a token with a character other than printable ASCII (byte 13)"},
  };
  for (const auto& c : cases) {
    const auto request = ParseActivationRequest(c.received);
    EXPECT_EQ(request.Fault, c.fault) << c.received;
    EXPECT_EQ(request.Token, "");
  }
}

// A reader can stop once a newline has come or once more than kMaxTokenLength bytes have come.
// Exactly kMaxTokenLength bytes with no newline may still be a valid token, so that is not yet
// complete.
TEST(ActivationRequest, AReaderStopsAtTheEndOfLineOrPastTheLongestToken) {
  EXPECT_FALSE(RequestComplete(""));
  EXPECT_FALSE(RequestComplete(std::string(kMaxTokenLength, 'x')));
  EXPECT_TRUE(RequestComplete(std::string(kMaxTokenLength + 1, 'x')));
  EXPECT_TRUE(RequestComplete("a\n"));
}

// The baseline facts match in every respect and give no fault. A missing WindowPid is also
// accepted, as for an owner that has not yet published its window.
TEST(SelectionOwner, OnlyAToyOfThisUserAndProgramIsTaken) {
  OwnerFacts toy;
  toy.Pid = 400;
  toy.Uid = 1000;
  toy.Program = "kelpo";
  toy.WindowPid = 400;
  toy.OurUid = 1000;
  toy.OurProgram = "kelpo";
  EXPECT_EQ(OwnerFault(toy), "");
  OwnerFacts starting = toy;  // before it has published its window
  starting.WindowPid.reset();
  EXPECT_EQ(OwnerFault(starting), "");

  // Each case changes one fact in a fresh copy of the baseline and expects that fault alone. Pid 0
  // is treated the same as no pid.
  const struct {
    void (*change)(OwnerFacts&);
    const char* fault;
  } cases[] = {
      {[](OwnerFacts& f) { f.Pid.reset(); }, "a client the X server names no process for"},
      {[](OwnerFacts& f) { f.Pid = 0; }, "a client the X server names no process for"},
      {[](OwnerFacts& f) { f.Uid.reset(); }, "process 400, which is not to be seen in /proc"},
      {[](OwnerFacts& f) { f.Uid = 1; }, "process 400 of user 1"},
      {[](OwnerFacts& f) { f.Program = "xclip"; }, "process 400 (xclip), another program"},
      {[](OwnerFacts& f) { f.Program = ""; }, "process 400 (no name), another program"},
      {[](OwnerFacts& f) { f.WindowPid = 401; },
       "process 400, naming a play window of process 401"},
  };
  for (const auto& c : cases) {
    OwnerFacts facts = toy;
    c.change(facts);
    EXPECT_EQ(OwnerFault(facts), c.fault);
  }
}

// Only the text before the first newline counts, with control bytes such as 0x01 dropped, so
// "kel\x01po" gives "kelpo". Empty input gives an empty name.
TEST(SelectionOwner, TheProgramNameIsTheCommLineAlone) {
  EXPECT_EQ(posixinstance::ProgramName("kelpo\n"), "kelpo");
  EXPECT_EQ(posixinstance::ProgramName("kel\x01po\nmore"), "kelpo");
  EXPECT_EQ(posixinstance::ProgramName(""), "");
}
