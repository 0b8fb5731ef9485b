// The hot paths of the play window on the null backend: a full redraw, a key reaction and a
// pointer-follow step, each up to the frame handed to the backend.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/null/NullPlatform.h"
#include "toy/kelpo.h"
#include "vcl/Application.h"
#include "vcl/Keys.h"

namespace {

using namespace vcl;

// The play window started on a null screen of the benchmark's size.
struct PlaySession {
  explicit PlaySession(TPoint screen) : platform(screen) {
    platform.SetMirrorScreen(false);
    SetActivePlatform(&platform);
    sound::SetActiveSoundService(&sounds);
    application = std::make_unique<TApplication>();
    Application = application.get();
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  }
  ~PlaySession() {
    application.reset();
    Form1 = nullptr;
    sound::SetActiveSoundService(nullptr);
    SetActivePlatform(nullptr);
  }
  void Handle(const Event& e) {
    platform.Push(e);
    Application->Run();
    // Keep the logs from growing over millions of iterations.
    platform.ClearCalls();
    sounds.Clear();
  }
  nullplatform::NullPlatform platform;
  nullplatform::NullSoundService sounds;
  std::unique_ptr<TApplication> application;
};

TPoint ScreenOf(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

void SetPixelCounters(benchmark::State& state) {
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * state.range(0) * state.range(1),
                         benchmark::Counter::kIsRate);
}

void BM_FullRedraw(benchmark::State& state) {
  PlaySession session(ScreenOf(state));
  for (auto _ : state) {
    Form1->Invalidate();
    Form1->PaintPending();
    benchmark::DoNotOptimize(session.platform.Buffer().data());
  }
  SetPixelCounters(state);
}

void BM_KeyReaction(benchmark::State& state) {
  PlaySession session(ScreenOf(state));
  Event key;
  key.Kind = EventKind::KeyDown;
  key.Key = 'A';
  for (auto _ : state) session.Handle(key);
  SetPixelCounters(state);
}

void BM_PointerFollowStep(benchmark::State& state) {
  PlaySession session(ScreenOf(state));
  Event move;
  move.Kind = EventKind::MouseMove;
  // On these screens the centred cat lies out of the pointer's reach: bring it within, then
  // alternate between two points over it, so that every step moves it by 20 pixels.
  Form1->imgGato->SetLeft(200);
  Form1->imgGato->SetTop(100);
  const TPoint a{300, 200};
  const TPoint b{280, 180};
  bool flip = false;
  for (auto _ : state) {
    const TPoint p = flip ? a : b;
    flip = !flip;
    move.X = p.X;
    move.Y = p.Y;
    session.Handle(move);
  }
  if (session.platform.Presents() < static_cast<int>(state.iterations()))
    state.SkipWithError("the cat did not follow the pointer");
}

void BM_FillOnly(benchmark::State& state) {
  // The floor every redraw stands on: filling the whole frame once, nothing else.
  PlaySession session(ScreenOf(state));
  const FrameBuffer frame = session.platform.BeginFrame();
  Pixel color = 0;
  for (auto _ : state) {
    std::fill_n(frame.Pixels, static_cast<std::size_t>(frame.Stride) * frame.Height, ++color);
    benchmark::DoNotOptimize(frame.Pixels);
  }
  SetPixelCounters(state);
}

#define SCREENS ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_FillOnly) SCREENS;
BENCHMARK(BM_FullRedraw) SCREENS;
BENCHMARK(BM_KeyReaction) SCREENS;
BENCHMARK(BM_PointerFollowStep) SCREENS;

}  // namespace

BENCHMARK_MAIN();
