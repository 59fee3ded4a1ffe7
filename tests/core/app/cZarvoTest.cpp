/*
 * Runs the whole application against a private user folder, a recording graphics device and a
 * clock moved by hand, and checks start-up, configuration, frames, resets and shutdown. The
 * fixture's environment exists first; a test may then place a configuration file or claim the
 * instance before Start builds and initialises a FakeApp, whose hooks record what the engine asks
 * of the game. Commands go through the interpreter, and results are read from the application,
 * those records or the console's lines. The editor tests add a listener on the environment's
 * socket, opened before Start so that the first messages can be caught.
 */
#include "core/app/cZarvo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cFileSystem.h"
#include "core/cSoundManager.h"
#include "core/cWorker.h"
#include "platform/clock.h"
#include "platform/editorlink.h"
#include "platform/instance.h"
#include "platform/files.h"
#include "platform/gpu_recording.h"
#include "tests/core/app/AppTestSupport.h"

namespace {

// A worker whose job holds the job thread until the test lets it go.
class HeldWorker : public cWorker {
 public:
  // Atomic because the test thread sets it while the job thread keeps reading it in DoJob.
  std::atomic<bool> release{false};
  std::atomic<bool> started{false};
  void DoJob(cJob*) override {
    started = true;
    while (!release) platform::SleepMs(5);
  }
};

void WaitUntilNoJobs(cJobHandler* jobs) {
  // Gives up after 1000 naps of 5 ms, about five seconds, so a stuck job fails the check instead
  // of hanging the run. The assertion returns from this helper only; the calling test goes on.
  for (int i = 0; i < 1000 && jobs->GetJobCount() > 0; ++i) platform::SleepMs(5);
  ASSERT_EQ(jobs->GetJobCount(), 0);
}

class AppTest : public ::testing::Test {
 protected:
  // Called by each test rather than from SetUp, so that a configuration, a listener or a competing
  // instance can be put in place before Init looks for it.
  void Start() {
    app = new FakeApp();
    app->Init();
    ASSERT_TRUE(app->IsInitialised());
  }
  // A test that never got as far as creating the application leaves a null pointer, which delete
  // accepts. The environment is still alive at this point.
  void TearDown() override { delete app; }
  void Run(const char* line) { GetInterpreter()->Execute(nullptr, line); }

  AppEnvironment env;
  FakeApp* app = nullptr;
};

TEST_F(AppTest, StartUpLogsTheBannerInOrderAndWritesDefaultsWhenNoConfig) {
  Start();
  const std::vector<std::string> lines = AppEnvironment::ConsoleLines();
  ASSERT_GE(lines.size(), 6u);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the bracketed part that follows is left open.
  EXPECT_EQ(lines[0].rfind("Zarvo Engine [", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" / "), std::string::npos);
  EXPECT_EQ(lines[1], "Application: Zarvo");
  EXPECT_EQ(lines[4], "----------------------------------------------------- ");
  EXPECT_EQ(lines[5], "Zarvo: Initializing...");

  // The services start in their order, the user folder after them, the configuration last.
  std::vector<std::string> wanted = {"JobHandler: Initialized.",
                                     "Interpreter[INTERPRETER]: Initialized.",
                                     "FileSystem[FILESYSTEM]: Initialized.",
                                     "User path: " + env.UserFolder(), "Zarvo: Config loaded.",
                                     "Zarvo: Initialization completed.",
                                     "Zarvo: Initializing application...",
                                     "Zarvo: Application initialized."};
  size_t at = 0;
  for (const std::string& line : lines) {
    // Each line is compared only with the next wanted text, and other lines may come between. A
    // message logged too early is passed over and never matched later, so the index stops short of
    // the end and the failure names the text it was waiting for.
    if (at < wanted.size() && line.find(wanted[at]) != std::string::npos) ++at;
  }
  EXPECT_EQ(at, wanted.size()) << "missing or out of order: " << wanted[at < wanted.size() ? at : 0];

  EXPECT_TRUE(platform::IsFolder(env.UserFolder()));
  // No file was found, so the application asks once for its defaults to be written. FakeApp only
  // notes the size and leaves the disk alone.
  EXPECT_EQ(app->configWrites, 1);
  EXPECT_EQ(app->writtenWidth, 960);
  EXPECT_EQ(app->writtenHeight, 600);
  EXPECT_FALSE(AppEnvironment::ConsoleSaw("Config file found."));
  EXPECT_EQ(app->inits, 1);
  // The file system joins the tree only after the game's start-up.
  EXPECT_FALSE(app->fileSystemChildAtInit);
  EXPECT_NE(app->FindChild("FileSystem"), nullptr);
}

TEST_F(AppTest, PresentConfigIsRunAndNotRewritten) {
  env.PutConfig("screensize 1024.9 768.9\r\nfullscreen 0\r\ncustomcursors 0\r\nSFXVolume 0.5\r\n");
  Start();
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("Zarvo: Config file found. Loading..."));
  EXPECT_EQ(app->configWrites, 0);
  // Fractions are cut off, not rounded: 1024.9 becomes 1024 and 768.9 becomes 768.
  EXPECT_EQ(app->GetConfiguredWidth(), 1024);
  EXPECT_EQ(app->GetConfiguredHeight(), 768);
  EXPECT_TRUE(app->IsWindowed());
  EXPECT_FALSE(app->HasCustomCursors());
  EXPECT_FLOAT_EQ(app->GetSFXVolume(), 0.5f);
}

TEST_F(AppTest, ApplicationCommandsReadTheirArgumentsAsThePartsSay) {
  Start();
  struct Case {
    const char* line;
    // The state expected after the line has run. The cases share one application, so each builds
    // on those before it: the cursor cases expect a full screen because "fullscreen -1" left it
    // so. Any value but 0, negative ones included, turns a switch on.
    bool windowed, cursors;
  };
  const Case cases[] = {
      {"fullscreen 0", true, true},   {"fullscreen 1", false, true},
      {"fullscreen 2", false, true},  {"fullscreen -1", false, true},
      {"customcursors 0", false, false}, {"customcursors 7", false, true},
  };
  for (const Case& c : cases) {
    Run(c.line);
    EXPECT_EQ(app->IsWindowed(), c.windowed) << c.line;
    EXPECT_EQ(app->HasCustomCursors(), c.cursors) << c.line;
  }
  Run("quit");
  EXPECT_TRUE(app->IsQuitRequested());
}

TEST_F(AppTest, ScreenSizesTheDeviceCannotTakeAreRefusedAndTheOldSizeKept) {
  Start();
  // The recording device's largest texture is 4096, below the window system's 16384.
  const int32_t limit = app->GetMaxScreenSize();
  EXPECT_EQ(limit, 4096);
  const std::string largest = std::to_string(limit);
  const std::string over = std::to_string(limit + 1);
  struct Case {
    std::string line;
    // A refused line keeps the size of the last accepted one, hence the repeated 800 by 600. One
    // bad side refuses the pair, as in 4097 by 600, and 0 is accepted only when both sides are 0.
    int32_t width, height;  // afterwards
    bool refused;
  };
  const Case cases[] = {
      {"screensize 800 600", 800, 600, false},
      {"screensize 2147483647 2147483647", 800, 600, true},
      {"screensize 32767 32767", 800, 600, true},
      {"screensize 1e12 -1e12", 800, 600, true},
      {"screensize " + over + " 600", 800, 600, true},
      {"screensize 800 0", 800, 600, true},
      {"screensize -640 480", 800, 600, true},
      {"screensize 1024.9 768.9", 1024, 768, false},
      {"screensize " + largest + " " + largest, limit, limit, false},
      {"screensize 0 0", 0, 0, false},  // the desktop's size
  };
  for (const Case& c : cases) {
    // Earlier refusals stay in the console, so the check is on the growth of the count: one more
    // for a refused line, none for an accepted one.
    const int before = AppEnvironment::ConsoleCount("refused: sizes run from 1 to " + largest + ".");
    Run(c.line.c_str());
    EXPECT_EQ(app->GetConfiguredWidth(), c.width) << c.line;
    EXPECT_EQ(app->GetConfiguredHeight(), c.height) << c.line;
    EXPECT_EQ(AppEnvironment::ConsoleCount("refused: sizes run from 1 to " + largest + "."), before + (c.refused ? 1 : 0))
        << c.line;
  }
}

TEST_F(AppTest, SpecularLightingFollowsTheWidthAsScreenSizeLeavesIt) {
  Start();  // 960 x 600: reduced quality
  cRenderer* renderer = ::GetRenderer();
  ASSERT_NE(renderer, nullptr);
  platform::RecordingDevice* device = static_cast<platform::RecordingGpu*>(renderer->GetDirect3D())->LastDevice();
  ASSERT_NE(device, nullptr);
  cMaterialColors shiny;
  // A material with full specular colour, so that a disabled render state can come only from the
  // quality setting and not from the colours.
  shiny.specular = 0xFFFFFFFFu;
  renderer->ApplyColors(shiny, true);
  EXPECT_EQ(device->States().render[platform::kRsSpecularEnable], 0u);
  Run("screensize 1024 768");
  // The render state is written when colours are applied, so they are applied again after the size
  // change. No reset happens in between, and the same device records both results.
  renderer->ApplyColors(shiny, true);
  EXPECT_EQ(device->States().render[platform::kRsSpecularEnable], 1u);
}

TEST_F(AppTest, AResetInsideTheConfigurationRunsOnceAndIsNotStartedAgain) {
  env.PutConfig("fullscreen 0\r\nreset\r\n");
  Start();
  EXPECT_TRUE(app->IsResetPending()) << "asked for during start-up: the first frame resets";
  // The frame carries out the reset, which runs the configuration again and so meets its "reset"
  // line a second time. That one is ignored with a warning; otherwise each reset would ask for the
  // next without end.
  EXPECT_FALSE(app->FrameStep());
  EXPECT_EQ(app->inits, 2);
  EXPECT_EQ(AppEnvironment::ConsoleCount("Zarvo: Warning: Reset ignored: a reset is running already."), 1);
  EXPECT_FALSE(app->IsResetPending());
  app->FrameStep();
  EXPECT_EQ(app->inits, 2);
  EXPECT_EQ(app->steps.size(), 1u) << "frames run again";
}

TEST_F(AppTest, FrameClockUsesTheCounterUntilItRunsBackwardsThenTheTickCountForGood) {
  Start();
  // Half a second adds 500000 to a counter of 1000000 per second, and 500 to the tick count.
  FakeFrame::Advance(0.5);
  app->FrameStep();
  ASSERT_EQ(app->steps.size(), 1u);
  EXPECT_NEAR(app->steps[0], 0.5f, 1e-4);

  // Backwards: that frame stands still ...
  FakeFrame::counter -= 300000;
  FakeFrame::ticks += 40;
  app->FrameStep();
  EXPECT_EQ(app->steps[1], 0.0f);

  // ... and from then on the tick count is the clock, whatever the counter does.
  FakeFrame::counter += 9000000;
  // The two clocks now disagree on purpose, 9 seconds against 40 ms; a step of 0.040 proves that
  // the ticks are being used.
  FakeFrame::ticks += 40;
  app->FrameStep();
  EXPECT_NEAR(app->steps[2], 0.040f, 1e-5);

  // A wrap of the tick count still gives a small step.
  FakeFrame::ticks = 0xFFFFFFF0u;
  // This step only brings the clock close to the top of its range, and its length is not checked.
  // The next one goes from 0xFFFFFFF0 to 0x10, which in unsigned 32-bit arithmetic is 32 ms.
  app->FrameStep();
  FakeFrame::ticks = 0x10u;
  app->FrameStep();
  EXPECT_NEAR(app->steps[4], 0.032f, 1e-5);
}

TEST_F(AppTest, MinimisedOrBackgroundWindowStillRunsFramesWithAZeroStep) {
  Start();
  const int framesBefore = GetRenderer()->GetFrameCount();
  FakeFrame::active = false;
  // Time passes while the window is inactive, yet the step is 0 and a frame is still counted by
  // the renderer.
  FakeFrame::Advance(0.25);
  EXPECT_FALSE(app->FrameStep());
  ASSERT_EQ(app->steps.size(), 1u);
  EXPECT_EQ(app->steps[0], 0.0f);
  EXPECT_EQ(GetRenderer()->GetFrameCount(), framesBefore + 1);

  FakeFrame::active = true;
  FakeFrame::Advance(0.25);
  app->FrameStep();
  // Only the quarter second since the last frame counts; the one spent in the background is
  // dropped, not added to make 0.5.
  EXPECT_NEAR(app->steps[1], 0.25f, 1e-4);
}

TEST_F(AppTest, PendingResetReplacesTheFrameAndTheNextStepSpansIt) {
  Start();
  app->SetResetPending(true);
  FakeFrame::Advance(0.1);
  EXPECT_FALSE(app->FrameStep());
  EXPECT_TRUE(app->steps.empty());  // neither updated nor drawn
  EXPECT_FALSE(app->IsResetPending());
  EXPECT_EQ(app->shutdowns, 1);
  EXPECT_EQ(app->inits, 2);
  ASSERT_NE(GetRenderer(), nullptr);
  EXPECT_TRUE(app->IsDisplayCreated());

  FakeFrame::Advance(0.2);
  app->FrameStep();
  ASSERT_EQ(app->steps.size(), 1u);
  // The frame that performed the reset did not consume its 0.1 seconds, so the next step covers
  // 0.1 + 0.2.
  EXPECT_NEAR(app->steps[0], 0.3f, 1e-4);
}

TEST_F(AppTest, ResetWaitsForAnEmptyJobQueueWhileFramesGoOn) {
  Start();
  HeldWorker worker;
  // The worker lives on this test's stack, so its job must have ended before the test returns; the
  // wait further down sees to that.
  app->GetJobHandler()->AddJob(&worker, 0, "Hold");
  app->SetResetPending(true);
  for (int i = 0; i < 3; ++i) app->FrameStep();
  EXPECT_EQ(app->steps.size(), 3u);
  EXPECT_EQ(app->shutdowns, 0);
  EXPECT_TRUE(app->IsResetPending());

  // The command itself defers too, rather than stopping the frames.
  Run("reset");
  // With an empty queue the command resets at once, as other tests rely on. Here the held job
  // turns it into a pending request.
  EXPECT_EQ(app->shutdowns, 0);

  worker.release = true;
  WaitUntilNoJobs(app->GetJobHandler());
  app->FrameStep();
  EXPECT_EQ(app->shutdowns, 1);
  EXPECT_EQ(app->inits, 2);
  EXPECT_FALSE(app->IsResetPending());
}

TEST_F(AppTest, ResetKeepsTheVolumesOfTheSoundAndTheLastSetWithoutADevice) {
  Start();
  Run("SFXVolume 0.5");
  Run("MusicVolume 0.3");
  // FakeApp writes no configuration file, so the volumes can reach the new sound manager only from
  // memory.
  Run("reset");
  EXPECT_FLOAT_EQ(app->GetSFXVolume(), 0.5f);
  EXPECT_NEAR(app->GetMusicVolume(), 0.3f, 1e-6);
  ASSERT_NE(app->GetSoundManager(), nullptr);
  EXPECT_FLOAT_EQ(app->GetSoundManager()->GetSFXVolume(), 0.5f);
  EXPECT_NEAR(app->GetSoundManager()->GetMusicVolume(), 0.3f, 1e-6);

  // The next sound manager finds no device; the resets after it keep the volumes last set rather
  // than the manager's 0, until a configuration file sets them again.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Run("reset");
  ASSERT_TRUE(app->GetSoundManager()->HasNoDevice());
  // Two resets are needed: the one before still took its volumes from a working manager, while
  // this one starts from a manager without a device.
  Run("reset");
  EXPECT_FLOAT_EQ(app->GetSFXVolume(), 0.5f);
  EXPECT_NEAR(app->GetMusicVolume(), 0.3f, 1e-6);
  Run("SFXVolume 0.4");
  Run("reset");
  EXPECT_FLOAT_EQ(app->GetSFXVolume(), 0.4f);
  env.PutConfig("SFXVolume 0.25\r\nMusicVolume 0.75\r\n");
  Run("reset");
  EXPECT_FLOAT_EQ(app->GetSFXVolume(), 0.25f);
  EXPECT_FLOAT_EQ(app->GetMusicVolume(), 0.75f);
  // The variable belongs to the process and would outlast this test, so the silent driver is put
  // back.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(AppTest, ShutdownEndsTheJobThreadBeforeTheGameAndKeepsTheRestUntilAfter) {
  Start();
  app->Shutdown();
  EXPECT_EQ(app->shutdowns, 1);
  // These flags were taken inside OnShutdown. The job handler is already gone by then, so no job
  // can run while the game takes itself down, but the other services can still be used there.
  EXPECT_FALSE(app->atShutdown.jobHandler);
  EXPECT_TRUE(app->atShutdown.sound);
  EXPECT_TRUE(app->atShutdown.renderer);
  EXPECT_TRUE(app->atShutdown.interpreter);
  EXPECT_TRUE(app->atShutdown.console);
  EXPECT_FALSE(app->IsInitialised());
  EXPECT_EQ(GetRenderer(), nullptr);
  EXPECT_EQ(GetInterpreter(), nullptr);
  EXPECT_EQ(GetLogConsole(), nullptr);
  EXPECT_EQ(cFileSystem::GetInstance(), nullptr);
  // The claim is given back: a new start is the first again.
  platform::SingleInstance next;
  // The claim succeeds as the first only if Shutdown released the application's own, since the
  // application object still exists here.
  EXPECT_EQ(next.Claim(platform::UserRuntimeFolder()), platform::InstanceClaim::First);
}

TEST_F(AppTest, SecondStartCreatesNothingAndItsFirstFrameEndsTheLoop) {
  platform::SingleInstance first;
  // Held for the whole test, so the application's Init finds the place taken and stops before
  // creating a console or a job handler.
  ASSERT_EQ(first.Claim(platform::UserRuntimeFolder()), platform::InstanceClaim::First);
  app = new FakeApp();
  app->Init();
  EXPECT_FALSE(app->IsInitialised());
  EXPECT_TRUE(app->IsQuitRequested());
  EXPECT_EQ(GetLogConsole(), nullptr);
  EXPECT_EQ(cJobHandler::GetInstance(), nullptr);
  EXPECT_TRUE(app->FrameStep());
  EXPECT_TRUE(app->steps.empty());
  // The refused start left a message for the running instance, asking it to show itself.
  EXPECT_TRUE(first.TakeShowRequest());
}

class EditorLinkTest : public AppTest {
 protected:
  // Frames received so far, waiting until one named `name` with the payload has come.
  bool WaitFor(const std::string& name, const std::string& payload) {
    // Frames already received are searched before polling for more, and they stay in the list
    // between calls. A wait can therefore find a message that arrived during an earlier wait,
    // whatever the order of the calls.
    for (int i = 0; i < 200; ++i) {
      for (const platform::EditorFrame& f : frames) {
        if (f.name == name && f.payload == payload) return true;
      }
      listener.Poll(20, frames);
    }
    return false;
  }
  platform::EditorListener listener;
  std::vector<platform::EditorFrame> frames;
};

TEST_F(EditorLinkTest, ToolReceivesStartAndTheConsoleLines) {
  ASSERT_TRUE(listener.Listen(env.SocketPath()));
  Start();
  EXPECT_TRUE(WaitFor("start", ""));
  EXPECT_TRUE(WaitFor("consoleoutput", "Application: Zarvo"));
  EXPECT_TRUE(WaitFor("consoleoutput", "Zarvo: Application initialized."));
  EXPECT_TRUE(app->IsEditorRunning());
}

TEST_F(EditorLinkTest, OversizedMessagesAreRefusedWithALogLine) {
  ASSERT_TRUE(listener.Listen(env.SocketPath()));
  Start();
  const std::string name63(63, 'n');
  const std::string name64(64, 'n');
  // One payload exactly at the limit and one a byte above it, as with the names of 63 and 64
  // letters, so both limits are tested from each side.
  std::vector<char> full(platform::kEditorMaxPayload, 'x');
  std::vector<char> over(platform::kEditorMaxPayload + 1, 'x');
  app->SendToEditor(name63.c_str(), nullptr, 0);
  app->SendToEditor(name64.c_str(), nullptr, 0);
  app->SendToEditor("image 1 1", full.data(), static_cast<int32_t>(full.size()));
  app->SendToEditor("image 2 2", over.data(), static_cast<int32_t>(over.size()));
  EXPECT_TRUE(WaitFor(name63, ""));
  EXPECT_TRUE(WaitFor("image 1 1", std::string(full.begin(), full.end())));
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("Editor message '" + name64 + "' not sent"));
  EXPECT_TRUE(AppEnvironment::ConsoleSaw("Editor message 'image 2 2' not sent"));
  for (const platform::EditorFrame& f : frames) {
    EXPECT_NE(f.name, name64);
    EXPECT_NE(f.name, "image 2 2");
  }
}

TEST_F(EditorLinkTest, SendsFromTwoThreadsArriveWhole) {
  ASSERT_TRUE(listener.Listen(env.SocketPath()));
  Start();
  // Waits until the connection is known to work, so that the threads test only the sending.
  ASSERT_TRUE(WaitFor("start", ""));
  constexpr int kEach = 200;
  // A large payload against one of a single byte: if two sends were mixed on the socket, a payload
  // or name would come out wrong or a count would fall short.
  const std::string big(20000, 'b');
  std::thread job1([&] {
    for (int i = 0; i < kEach; ++i) app->SendToEditor("fromjob", big.data(), int32_t(big.size()));
  });
  std::thread main1([&] {
    for (int i = 0; i < kEach; ++i) app->SendToEditor("frommain", "m", 1);
  });
  // The tool reads while both send: a send waits until the tool has taken its frame.
  int job = 0, main = 0;
  // Reading has to happen before the joins. A sender waits for its frame to be taken, so joining
  // first would block for good. The limit on rounds ends the loop if frames go missing.
  for (int round = 0; round < 2000 && (job < kEach || main < kEach); ++round) {
    // Emptied each round because Poll adds to the list, and a frame left in it would be counted
    // twice.
    frames.clear();
    listener.Poll(20, frames);
    for (const platform::EditorFrame& f : frames) {
      if (f.name == "fromjob") {
        // A plain expectation rather than an assertion, since returning from here with both
        // threads unjoined would terminate the process.
        EXPECT_EQ(f.payload, big);
        ++job;
      } else if (f.name == "frommain") {
        EXPECT_EQ(f.payload, "m");
        ++main;
      }
    }
  }
  job1.join();
  main1.join();
  EXPECT_EQ(job, kEach);
  EXPECT_EQ(main, kEach);
}

}  // namespace
