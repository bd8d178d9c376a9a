// The scheduler in-process, watched by a listener that records its events.

#include "testrun/scheduling/scheduler.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testrun/failures/failure_notice.hpp"

namespace testrun = corvane::testrun;

namespace {

using namespace std::chrono_literals;

// Turns each event into one short line, in order of arrival, so that a test can compare a whole
// run with a list of strings. It takes no lock; instead, note checks that events arrive on the
// thread that built the recorder.
class Recorder final : public testrun::RunListener {
 public:
  void suite_started(const testrun::SuiteStarted& event) override {
    note("start " + std::to_string(event.selected) + "/" + std::to_string(event.threads));
  }
  void case_started(const testrun::CaseDescriptor& descriptor) override {
    note("begin " + std::string(descriptor.name));
  }
  void case_still_running(const testrun::CaseDescriptor& descriptor,
                          std::chrono::seconds /*running*/) override {
    note("long " + std::string(descriptor.name));
  }
  void case_finished(const testrun::CaseFinished& event) override {
    // Indexed by the numeric value of the outcome, so the words must stay in the order of the
    // enumerators: 0 gives "ok", 1 "FAILED", 2 "ignored".
    static constexpr const char* words[] = {"ok", "FAILED", "ignored"};
    note("end " + std::string(event.descriptor->name) + " " +
         words[static_cast<int>(event.outcome)]);
    // Keyed by name alone: of several cases with the same name, only the output of the last to
    // finish is kept.
    outputs[std::string(event.descriptor->name)] = event.output.text();
  }
  void suite_finished(const testrun::SuiteFinished& event) override {
    note("finish " + std::to_string(event.passed) + " " + std::to_string(event.failed) + " " +
         std::to_string(event.ignored) + " " + std::to_string(event.filtered_out));
  }

  std::vector<std::string> events;
  std::map<std::string, std::string> outputs;
  bool all_on_caller = true;

 private:
  void note(std::string event) {
    // Once false, this stays false, so a single event from another thread is still visible after
    // the run.
    all_on_caller = all_on_caller && std::this_thread::get_id() == caller_;
    events.push_back(std::move(event));
  }
  // Taken at construction, so a recorder has to be built on the same thread that then calls run.
  std::thread::id caller_ = std::this_thread::get_id();
};

testrun::CaseDescriptor make_case(std::string_view name, void (*body)()) {
  testrun::CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = "scheduler_test.cpp";
  descriptor.start_line = 1;
  descriptor.start_column = 4;
  descriptor.body = body;
  return descriptor;
}

// The entries point into `cases`, which must therefore stay alive and unchanged for the whole run.
// An ignored case is selected all the same, with its run mark false, so that it is reported
// without its body being called.
std::vector<testrun::SelectedCase> select_all(const std::vector<testrun::CaseDescriptor>& cases) {
  std::vector<testrun::SelectedCase> selected;
  for (const auto& descriptor : cases) selected.push_back({&descriptor, !descriptor.ignored});
  return selected;
}

testrun::SuiteFinished run(const std::vector<testrun::CaseDescriptor>& cases,
                           testrun::ScheduleSettings settings, testrun::RunListener& recorder) {
  const auto selected = select_all(cases);
  return testrun::schedule_cases(selected, settings, recorder);
}

// Busy cases hold on until every case of their group has started, a group being as
// many cases as may run at once: if the scheduler keeps the thread count running,
// each group is running whole at some moment, and no case waits for a start that
// cannot come. The time limit only keeps a broken scheduler from hanging the test.
// A whole group then stays a moment longer, in which a scheduler that starts one case
// too many shows it; a correct one passes however long that moment lasts.
struct BusyCases {
  std::mutex mutex;
  std::condition_variable changed;
  // Set to the thread count of the run under test.
  int group_size = 1;
  int total = 0;
  // Counts starts and never goes down during a run; its value before the increment is the place of
  // a case in the starting order.
  int started = 0;
  int active = 0;
  // The peak of `active`, which the test compares with the thread count.
  int most_active = 0;
  bool timed_out = false;
};
BusyCases busy;

void busy_case() {
  std::unique_lock lock(busy.mutex);
  const int order = busy.started++;
  // The number of starts this case waits for. With 9 cases in groups of 4, places 0 to 3 wait for
  // 4 starts and places 4 to 7 for 8. Place 8 would come to 12, which can never be reached, so the
  // total caps it at 9.
  const int group_started = std::min((order / busy.group_size + 1) * busy.group_size, busy.total);
  busy.most_active = std::max(busy.most_active, ++busy.active);
  // The last case of a group finds its own condition already true and does not wait; this call is
  // what wakes the others.
  busy.changed.notify_all();
  if (!busy.changed.wait_for(lock, 30s, [&] { return busy.started >= group_started; })) {
    busy.timed_out = true;
  }
  // The mutex is let go for the sleep so that a case started beyond the limit can get in and raise
  // `active` while this one is still counted.
  lock.unlock();
  std::this_thread::sleep_for(20ms);
  lock.lock();
  --busy.active;
}

// The same with threads reused: each slot's long-lived thread runs its cases in turn.
TEST(Scheduler, KeepsAtMostTheThreadCountRunning) {
  const std::vector<testrun::CaseDescriptor> cases(9, make_case("busy", busy_case));
  for (const auto& [threads, reuse] :
       {std::pair{std::size_t{1}, false}, std::pair{std::size_t{3}, false},
        std::pair{std::size_t{4}, false}, std::pair{std::size_t{1}, true},
        std::pair{std::size_t{3}, true}}) {
    {
      const std::lock_guard lock(busy.mutex);
      busy.group_size = static_cast<int>(threads);
      busy.total = static_cast<int>(cases.size());
      busy.started = busy.active = busy.most_active = 0;
      busy.timed_out = false;
    }
    Recorder recorder;
    testrun::ScheduleSettings settings;
    settings.threads = threads;
    settings.reuse_threads = reuse;
    const testrun::SuiteFinished summary = run(cases, settings, recorder);
    EXPECT_EQ(summary.passed, 9U);
    EXPECT_EQ(busy.most_active, static_cast<int>(threads)) << threads << " threads, " << reuse;
    EXPECT_FALSE(busy.timed_out) << threads << " threads, " << reuse;
    EXPECT_TRUE(recorder.all_on_caller);
  }
}

void passes() {}
void fails() { testrun::fail("broken on purpose", {"scheduler_test.cpp", 7, 3}); }
// An exception of a type unrelated to testrun::fail, to show that it too fails only its own case
// and that its text reaches the output.
void throws() { throw std::logic_error("not a failure of ours"); }

TEST(Scheduler, OneThreadRunsCasesOneAfterAnotherInOrder) {
  std::vector<testrun::CaseDescriptor> cases{make_case("a", passes), make_case("b", fails),
                                             make_case("c", throws), make_case("d", fails),
                                             make_case("e", passes)};
  // The body of "d" would fail, so if it were called in spite of the mark, its end line would read
  // FAILED instead of ignored.
  cases[3].ignored = true;
  Recorder recorder;
  testrun::ScheduleSettings settings;
  settings.threads = 1;
  // The scheduler sees only selected cases, so it cannot count these itself; the number comes back
  // as the last figure of the finish line.
  settings.filtered_out = 4;
  run(cases, settings, recorder);
  // The start line counts all five selected cases, the ignored one included. In the finish line,
  // "a" and "e" passed, "b" and "c" failed, "d" was ignored and 4 were filtered out.
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"start 5/1", "begin a", "end a ok", "begin b", "end b FAILED",
                                      "begin c", "end c FAILED", "begin d", "end d ignored",
                                      "begin e", "end e ok", "finish 2 2 1 4"}));
  EXPECT_NE(recorder.outputs["b"].find("broken on purpose"), std::string::npos);
  EXPECT_NE(recorder.outputs["c"].find("not a failure of ours"), std::string::npos);
}

// Two cases may record their names at the same moment, as the test runs with two threads.
std::mutex names_mutex;
std::map<std::string, std::pair<std::string, std::string>>
    names_seen;  // full name -> (system name, notice name)

void record_names() {
  // Linux thread names hold at most 15 bytes plus the terminating null.
  char system_name[16] = {};
  ::pthread_getname_np(::pthread_self(), system_name, sizeof system_name);
  const std::string notice_name(testrun::current_thread_name());
  const std::lock_guard lock(names_mutex);
  // The key is the name the notice code reports, so a shortened name there would make the lookups
  // by full name miss.
  names_seen[notice_name] = {system_name, notice_name};
}

// A reused thread takes each case's name in turn.
TEST(Scheduler, EveryCaseRunsOnAThreadNamedAfterIt) {
  const std::vector<testrun::CaseDescriptor> cases{
      make_case("short", record_names), make_case("a_rather_long_case_name", record_names),
      make_case("abcdefghijklmn\xC3\xA9z", record_names)};
  for (const bool reuse : {false, true}) {
    {
      const std::lock_guard lock(names_mutex);
      names_seen.clear();
    }
    Recorder recorder;
    testrun::ScheduleSettings settings;
    settings.threads = 2;
    settings.reuse_threads = reuse;
    run(cases, settings, recorder);
    ASSERT_EQ(names_seen.size(), 3U) << reuse;
    EXPECT_EQ(names_seen["short"].first, "short") << reuse;
    EXPECT_EQ(names_seen["a_rather_long_case_name"].first, "a_rather_long_c") << reuse;
    // Cut before the character that would not fit whole, never inside it.
    EXPECT_EQ(names_seen["abcdefghijklmn\xC3\xA9z"].first, "abcdefghijklmn") << reuse;
    EXPECT_EQ(testrun::current_thread_name(), "main");
  }
}

// Enough cases per slot for the slots' starters to start their threads: each case
// still on a new thread of its own name, none left out or run twice.
std::atomic<int> fresh_threads{0};
std::atomic<int> misnamed_threads{0};
void counts_its_thread() {
  thread_local int cases_here = 0;
  if (++cases_here == 1) ++fresh_threads;
  char system_name[16] = {};
  ::pthread_getname_np(::pthread_self(), system_name, sizeof system_name);
  if (std::string_view(system_name) != testrun::current_thread_name()) ++misnamed_threads;
}

TEST(Scheduler, ManyCasesOnSeveralThreadsEachGetAThreadOfTheirOwn) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("many_" + std::to_string(i));
  std::vector<testrun::CaseDescriptor> cases;
  for (const std::string& name : names) cases.push_back(make_case(name, counts_its_thread));
  fresh_threads = 0;
  misnamed_threads = 0;
  Recorder recorder;
  testrun::ScheduleSettings settings;
  settings.threads = 3;
  const testrun::SuiteFinished summary = run(cases, settings, recorder);
  EXPECT_EQ(summary.passed, 200U);
  EXPECT_EQ(fresh_threads, 200);
  EXPECT_EQ(misnamed_threads, 0);
  EXPECT_TRUE(recorder.all_on_caller);
}

// Shared by the tests that use slow_case, each of which must set it to false before its run.
std::atomic<bool> release_slow{false};

void slow_case() {
  // After 10 s without a release the case ends normally, so a missing warning shows as a failed
  // expectation and not as a hang.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!release_slow && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(5ms);
}

// Tells the recorder's owner that the warning came, by letting the slow case end.
class ReleasingRecorder final : public testrun::RunListener {
 public:
  explicit ReleasingRecorder(Recorder& inner) : inner_(inner) {}
  void suite_started(const testrun::SuiteStarted& event) override { inner_.suite_started(event); }
  void case_started(const testrun::CaseDescriptor& descriptor) override {
    inner_.case_started(descriptor);
  }
  void case_still_running(const testrun::CaseDescriptor& descriptor,
                          std::chrono::seconds running) override {
    inner_.case_still_running(descriptor, running);
    // The case can only end after its warning has been recorded, which makes the run as short as
    // the warning allows.
    release_slow = true;
  }
  void case_finished(const testrun::CaseFinished& event) override { inner_.case_finished(event); }
  void suite_finished(const testrun::SuiteFinished& event) override {
    inner_.suite_finished(event);
  }

 private:
  Recorder& inner_;
};

// Two threads, and a case warned about once it has run `long_running`.
testrun::ScheduleSettings on_two_threads_warned_after(std::chrono::milliseconds long_running) {
  testrun::ScheduleSettings settings;
  settings.threads = 2;
  settings.long_running = long_running;
  return settings;
}

// Runs `cases` on two threads with a warning after 50 ms, recorded, that lets the slow
// case end.
testrun::SuiteFinished run_until_warned(const std::vector<testrun::CaseDescriptor>& cases,
                                        Recorder& recorder) {
  release_slow = false;
  ReleasingRecorder releasing(recorder);
  return run(cases, on_two_threads_warned_after(50ms), releasing);
}

TEST(Scheduler, WarnsOnceAboutALongRunningCaseWithSeveralThreads) {
  const std::vector<testrun::CaseDescriptor> cases{make_case("quick", passes),
                                                   make_case("slow", slow_case)};
  Recorder recorder;
  run_until_warned(cases, recorder);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "long slow"), 1);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "long quick"), 0);
  const auto warning = std::find(recorder.events.begin(), recorder.events.end(), "long slow");
  const auto end = std::find(recorder.events.begin(), recorder.events.end(), "end slow ok");
  EXPECT_LT(warning, end);
}

// Enough cases for the starters, each given its next case while one runs: the case
// given behind the slow one waits meanwhile, and is not warned about as if it ran.
TEST(Scheduler, ACaseWaitingBehindASlowOneIsNotWarnedAbout) {
  std::vector<std::string> names;
  for (int i = 0; i < 70; ++i) names.push_back("quick_" + std::to_string(i));
  std::vector<testrun::CaseDescriptor> cases{make_case("slow", slow_case)};
  for (const std::string& name : names) cases.push_back(make_case(name, passes));
  Recorder recorder;
  const testrun::SuiteFinished summary = run_until_warned(cases, recorder);
  EXPECT_EQ(summary.passed, 71U);
  const auto warnings =
      std::count_if(recorder.events.begin(), recorder.events.end(),
                    [](const std::string& event) { return event.starts_with("long "); });
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "long slow"), 1);
}

// A case takes the slot its predecessor was warned in: with two threads and `holder`
// running throughout, the second slow case can only start in the first one's slot,
// and is warned in its own right. Each warning lets its case end; the holder ends
// with the second's.
std::atomic<bool> release_first{false};
// Both "holder" and "second" wait for this flag, so the holder keeps its slot until the second
// slow case has been warned about.
std::atomic<bool> release_second{false};

void wait_for(const std::atomic<bool>& released) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!released && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
}
void first_slow() { wait_for(release_first); }
void second_slow() { wait_for(release_second); }

// The suite events are not passed on, so the recorder behind it holds no start or finish line.
class ReleasingInTurn final : public testrun::RunListener {
 public:
  explicit ReleasingInTurn(Recorder& inner) : inner_(inner) {}
  void case_started(const testrun::CaseDescriptor& descriptor) override {
    inner_.case_started(descriptor);
  }
  void case_still_running(const testrun::CaseDescriptor& descriptor,
                          std::chrono::seconds running) override {
    inner_.case_still_running(descriptor, running);
    // Matching by name matters: the holder runs long as well, and a warning about it must release
    // neither flag.
    if (descriptor.name == "first") release_first = true;
    if (descriptor.name == "second") release_second = true;
  }
  void case_finished(const testrun::CaseFinished& event) override { inner_.case_finished(event); }

 private:
  Recorder& inner_;
};

TEST(Scheduler, WarnsAboutALongRunningCaseInTheSlotOfAWarnedOne) {
  const std::vector<testrun::CaseDescriptor> cases{make_case("first", first_slow),
                                                   make_case("holder", second_slow),
                                                   make_case("second", second_slow)};
  release_first = release_second = false;
  Recorder recorder;
  ReleasingInTurn releasing(recorder);
  run(cases, on_two_threads_warned_after(50ms), releasing);
  const auto& events = recorder.events;
  EXPECT_EQ(std::count(events.begin(), events.end(), "long first"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "long second"), 1);
  const auto begin_second = std::find(events.begin(), events.end(), "begin second");
  EXPECT_LT(std::find(events.begin(), events.end(), "end first ok"), begin_second);
  EXPECT_LT(begin_second, std::find(events.begin(), events.end(), "long second"));
  EXPECT_LT(std::find(events.begin(), events.end(), "long second"),
            std::find(events.begin(), events.end(), "end holder ok"));
}

// Two threads: `early` runs until warned; `quick` ends after a while and `late` takes
// its slot, running until warned too. Each warning comes at its own case's threshold,
// so early's, due first, comes first, and before late's could be due.
std::atomic<bool> release_early{false};
std::atomic<bool> release_late{false};
void early_slow() { wait_for(release_early); }
void late_slow() { wait_for(release_late); }
void quick_then_done() { std::this_thread::sleep_for(300ms); }

class TimingRecorder final : public testrun::RunListener {
 public:
  using Clock = std::chrono::steady_clock;
  void case_started(const testrun::CaseDescriptor& descriptor) override {
    const std::lock_guard lock(mutex);
    started[std::string(descriptor.name)] = Clock::now();
  }
  void case_still_running(const testrun::CaseDescriptor& descriptor,
                          std::chrono::seconds /*running*/) override {
    const std::lock_guard lock(mutex);
    warned.emplace_back(std::string(descriptor.name), Clock::now());
    if (descriptor.name == "early") release_early = true;
    if (descriptor.name == "late") release_late = true;
  }
  std::mutex mutex;
  std::map<std::string, Clock::time_point> started;
  std::vector<std::pair<std::string, Clock::time_point>> warned;
};

TEST(Scheduler, EachLongRunningCaseIsWarnedAtItsOwnThreshold) {
  const std::vector<testrun::CaseDescriptor> cases{make_case("early", early_slow),
                                                   make_case("quick", quick_then_done),
                                                   make_case("late", late_slow)};
  release_early = release_late = false;
  TimingRecorder recorder;
  const testrun::ScheduleSettings settings = on_two_threads_warned_after(400ms);
  run(cases, settings, recorder);
  ASSERT_EQ(recorder.warned.size(), 2u);
  EXPECT_EQ(recorder.warned[0].first, "early");
  EXPECT_EQ(recorder.warned[1].first, "late");
  // Milliseconds since early started.
  const auto at = [&](TimingRecorder::Clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment - recorder.started["early"])
        .count();
  };
  const long long threshold = settings.long_running.count();
  EXPECT_GE(at(recorder.warned[0].second), threshold);
  // Late started some 300 ms after early: its threshold is that much later.
  EXPECT_LT(at(recorder.warned[0].second), at(recorder.started["late"]) + threshold);
  EXPECT_GE(at(recorder.warned[1].second), at(recorder.started["late"]) + threshold);
}

TEST(Scheduler, NoWarningWithOneThread) {
  const std::vector<testrun::CaseDescriptor> cases{make_case("slow", slow_case)};
  release_slow = false;
  // No warning is expected, so nothing in the run would release the case; this thread does it
  // after 200 ms, ten times the warning limit, which leaves a wrong warning ample time to appear.
  std::thread releaser([] {
    std::this_thread::sleep_for(200ms);
    release_slow = true;
  });
  Recorder recorder;
  testrun::ScheduleSettings settings;
  settings.threads = 1;
  settings.long_running = 20ms;
  run(cases, settings, recorder);
  // A std::thread that is still joinable when destroyed ends the program, so it is joined before
  // the test returns.
  releaser.join();
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "long slow"), 0);
}

// A listener that throws ends the run there: the exception reaches the caller, but
// only once the case still running has ended, as its thread reports into the run.
std::atomic<bool> lingering_ended{false};
void lingering() {
  // Long enough for "quick" to finish first, so that the listener throws while this case is still
  // running.
  std::this_thread::sleep_for(100ms);
  lingering_ended = true;
}

class ThrowingOnFinish final : public testrun::RunListener {
 public:
  void case_finished(const testrun::CaseFinished& /*event*/) override {
    // Counted before the throw, so the test can tell whether the listener was called again
    // afterwards.
    ++finished;
    throw std::runtime_error("the report failed");
  }
  int finished = 0;
};

TEST(Scheduler, AListenerThatThrowsEndsTheRunOnceTheRunningCasesEnded) {
  const std::vector<testrun::CaseDescriptor> cases{make_case("lingering", lingering),
                                                   make_case("quick", passes)};
  for (const bool reuse : {false, true}) {
    lingering_ended = false;
    ThrowingOnFinish listener;
    testrun::ScheduleSettings settings;
    settings.threads = 2;
    settings.reuse_threads = reuse;
    try {
      run(cases, settings, listener);
      ADD_FAILURE() << "the listener's exception was lost";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "the report failed");
      EXPECT_TRUE(lingering_ended) << reuse;
    }
    EXPECT_EQ(listener.finished, 1) << reuse;
  }
}

TEST(Scheduler, FailFastStartsNothingAfterAFailure) {
  const std::vector<testrun::CaseDescriptor> cases{make_case("a", passes), make_case("b", fails),
                                                   make_case("c", passes)};
  Recorder recorder;
  testrun::ScheduleSettings settings;
  // With one thread "c" cannot start before "b" has failed; with more, it might already be running
  // by then.
  settings.threads = 1;
  settings.fail_fast = true;
  const testrun::SuiteFinished summary = run(cases, settings, recorder);
  EXPECT_EQ(summary.passed, 1U);
  EXPECT_EQ(summary.failed, 1U);
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "begin c"), 0);
}

}  // namespace
