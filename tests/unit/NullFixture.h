// A fresh application on the null backend for every test, with the sounds recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "runtime/Runtime.h"
#include "toy/kelpo.h"
#include "vcl/Application.h"
#include "vcl/WinApi.h"

class NullFixture : public ::testing::Test {
 protected:
  explicit NullFixture(vcl::TPoint screen = {1024, 768}) : platform(screen) {}

  void SetUp() override {
    vcl::SetActivePlatform(&platform);
    sound::SetActiveSoundService(&sounds);
    savedApplication = vcl::Application;
    application = std::make_unique<vcl::TApplication>();
    vcl::Application = application.get();
    ClipCursor(nullptr);
    platform.ClearCalls();
    runtime::SetRandomSource({});
    Form1 = nullptr;
    ColorLow = ColorMid = ColorHigh = 0;
    BackColor = 0;
    CurrentAnimal = 0;
    GrabX = GrabY = 0;
    FollowPointer = 0;
  }

  void TearDown() override {
    application.reset();
    Form1 = nullptr;
    vcl::Application = savedApplication;
    ClipCursor(nullptr);
    runtime::SetRandomSource({});
    sound::SetActiveSoundService(nullptr);
    vcl::SetActivePlatform(nullptr);
  }

  // Scripts the generator: each draw takes the next value.
  void ScriptRandom(std::vector<double> values) {
    auto queue = std::make_shared<std::vector<double>>(std::move(values));
    auto next = std::make_shared<std::size_t>(0);
    draws = 0;
    runtime::SetRandomSource([this, queue, next] {
      ++draws;
      return *next < queue->size() ? (*queue)[(*next)++] : 0.0;
    });
  }

  // The index of the first call log entry equal to `entry` at or after `from`, or -1.
  int CallIndex(const std::string& entry, int from = 0) const {
    const auto& calls = platform.Calls();
    for (int i = from; i < static_cast<int>(calls.size()); ++i)
      if (calls[i] == entry) return i;
    return -1;
  }

  // The pixels the last frame filled in one colour, with each of its solid areas checked to be
  // `color` and to lie outside `picture`.
  long FilledAround(const vcl::TRect& picture, vcl::Pixel color) const {
    long filled = 0;
    for (const vcl::SolidArea& s : platform.LastFilled()) {
      EXPECT_EQ(s.Color, color);
      EXPECT_TRUE(vcl::Intersect(s.Area, picture).IsEmpty());
      filled += static_cast<long>(s.Area.Width()) * s.Area.Height();
    }
    return filled;
  }

  static vcl::Event Key(vcl::Word key, vcl::TShiftState shift = 0) {
    vcl::Event e;
    e.Kind = vcl::EventKind::KeyDown;
    e.Key = key;
    e.Shift = shift;
    return e;
  }
  static vcl::Event Char(char c) {
    vcl::Event e;
    e.Kind = vcl::EventKind::KeyPress;
    e.Char = static_cast<std::uint8_t>(c);
    return e;
  }
  static vcl::Event Mouse(vcl::EventKind kind, int x, int y, vcl::TMouseButton button = vcl::mbLeft,
                          bool doubleClick = false) {
    vcl::Event e;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.Button = button;
    e.DoubleClick = doubleClick;
    return e;
  }
  static vcl::Event Simple(vcl::EventKind kind) {
    vcl::Event e;
    e.Kind = kind;
    return e;
  }

  nullplatform::NullPlatform platform;
  nullplatform::NullSoundService sounds;
  std::unique_ptr<vcl::TApplication> application;
  vcl::TApplication* savedApplication = nullptr;
  int draws = 0;
};

// The play window created and run until its event queue is empty.
class PlayFixture : public NullFixture {
 protected:
  using NullFixture::NullFixture;

  void Start() {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  }
  // Hands the events to the running play window and lets it handle them.
  void Feed(std::initializer_list<vcl::Event> events) {
    for (const auto& e : events) platform.Push(e);
    vcl::Application->Run();
  }
};
