// Time management: the move-importance curve, the optimum and maximum time
// for clocks worked out by hand (sudden death, increments, moves to go,
// tiny, zero and huge clocks, each option at its bounds, pondering on and
// off), the extra time of an unstable best move, the timer's interval and
// its stop test.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "test_setup.h"
#include "timeman.h"
#include "ucioption.h"

namespace {

// The engine's options, filled when another test emptied them; every option
// a test sets is put back afterwards.
class TimeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    if (Options.empty())
      UCI::init_options(Options);
    for (const char* name : OptionNames)
      saved.push_back(Options[name]);
  }
  void TearDown() override {
    for (size_t i = 0; i < saved.size(); ++i)
      Options[OptionNames[i]] = saved[i];
  }

  // Sets an option and checks that the value was taken (not refused as out
  // of bounds), so a case never runs on another value than it states.
  static void set_option(const std::string& name, const std::string& value) {
    Options[name] = value;
    const int expected = value == "true" ? 1 : value == "false" ? 0 : std::stoi(value);
    ASSERT_EQ(int(Options[name]), expected) << name;
  }

  static constexpr const char* OptionNames[] = {
      "Emergency Move Horizon", "Emergency Base Time", "Emergency Move Time",
      "Minimum Thinking Time",  "Slow Mover",          "Ponder"};
  std::vector<UCI::Option> saved;
};

Search::LimitsType clock_limits(Color us, int time, int inc, int movestogo) {
  Search::LimitsType limits{};
  limits.time[us] = time;
  limits.inc[us] = inc;
  limits.movestogo = movestogo;
  // The other side's clock must not count.
  limits.time[~us] = 1;
  limits.inc[~us] = 1000000;
  return limits;
}

// The curve passes through its fixed points, never rises, and a ply beyond
// its end reads as its last entry.
TEST(MoveImportance, FixedPointsAndShape) {
  const struct {
    int ply, weight;
  } points[] = {{0, 7780},   {19, 7780}, {45, 7493}, {64, 6569}, {80, 5364},  {100, 3765}, {128, 2156},
                {168, 1012}, {200, 591}, {256, 217}, {300, 105}, {372, 27},   {400, 15},   {450, 6},
                {500, 2},    {505, 1},   {511, 1},   {512, 1},   {100000, 1}, {INT_MAX, 1}};
  for (const auto& p : points)
    EXPECT_EQ(move_importance(p.ply), p.weight) << "ply " << p.ply;
  for (int ply = 1; ply < MOVE_IMPORTANCE_NB; ++ply)
    EXPECT_LE(move_importance(ply), move_importance(ply - 1)) << "ply " << ply;
}

// Budgets worked out from the plan over m = 1 .. n moves (n = movestogo, at
// most 50; 50 when it is 0 or less). With H, B, E, T, S the five options
// (defaults 40, 200, 70, 20, 100):
//   u(m)  = time + inc * (m - 1) - B - E * min(m, H), at least 0
//   w0    = importance(ply) * S / 100,  w1 = sum of importance(ply + 2i), i = 1 .. m-1
//   opt   = min over m of T + floor(u * w0 / (w0 + w1))
//   max   = min over m of T + floor(u * min(3 w0 / (3 w0 + w1), (w0 + 0.33 w1) / (w0 + w1)))
// both starting at time; then Ponder adds opt / 4, and opt is capped by max.
// At plies 0..19 every importance is 7780; from ply 505 on it is 1. So:
// - ply 505, S = 100: w0 = 1, w1 = m - 1, ratios 1/m and min(3/(m+2),
//   (1 + 0.33 (m-1))/m); u(m)/m and 3 u(m)/(m+2) fall with m, so m = 50
//   decides, where 3/52 < 0.3434.
// - ply 0, S = 100: ratios 1/m and, for m = 1..5: 1, 0.665, 0.5533, 0.4975,
//   3/7 = 0.428571.
TEST_F(TimeManagerTest, BudgetsFromTheClock) {
  const struct {
    int time, inc, movestogo, ply;
    const char* option;  // one option set for this case, or null
    const char* value;
    bool ponder;
    int optimum, maximum;
    const char* why;
  } cases[] = {
      // Sudden death, ply 505: u(50) = 60007 - 200 - 70*40 = 57007; opt = 20 +
      // floor(57007/50 = 1140.14) = 1160, +1160/4 = 1450 with Ponder; max =
      // 20 + floor(57007*3/52 = 3288.87) = 3308.
      {60007, 0, 0, 505, nullptr, nullptr, true, 1450, 3308, "sudden death"},
      {60007, 0, 0, 505, nullptr, nullptr, false, 1160, 3308, "sudden death, no ponder"},
      {60007, 0, -3, 505, nullptr, nullptr, true, 1450, 3308, "negative movestogo reads as 50"},
      {60007, 0, 50, 505, nullptr, nullptr, true, 1450, 3308, "movestogo 50"},
      {60007, 0, 80, 505, nullptr, nullptr, true, 1450, 3308, "movestogo beyond the horizon"},
      {60007, 0, 0, INT_MAX, nullptr, nullptr, false, 1160, 3308, "a ply beyond the curve reads as its end"},
      // Five moves to go, ply 0: u(m) = 9803 - 70m. opt: m = 5, 20 + floor(9453/5
      // = 1890.6) = 1910 (m = 4 gives 20 + 2380); +477 with Ponder. max: m = 1..5
      // give 20 + 9733, floor(9663*0.665 = 6425.9), floor(9593*0.5533 = 5308.1),
      // floor(9523*0.4975 = 4737.7), floor(9453*3/7 = 4051.3): 4071.
      {10003, 0, 5, 0, nullptr, nullptr, false, 1910, 4071, "five moves to go"},
      {10003, 0, 5, 0, nullptr, nullptr, true, 2387, 4071, "five moves to go, ponder"},
      // Increment 501, three moves to go, ply 0: u = 730, 1161, 1592. opt: 20 +
      // 730, 20 + floor(580.5), 20 + floor(530.67) = 550, +137 with Ponder.
      // max: 750, 20 + floor(1161*0.665 = 772.07) = 792, 20 + floor(1592*0.5533
      // = 880.9) = 900: 750, which also caps 687.
      {1000, 501, 3, 0, nullptr, nullptr, false, 550, 750, "increment"},
      {1000, 501, 3, 0, nullptr, nullptr, true, 687, 750, "increment, ponder"},
      // The later moves of this side are two plies apart. At ply 503 (this
      // curve weighs plies 500..504 at 2, from 505 on 1): w0 = 2, w1 = 1 for
      // m = 2, u(2) = 9664. opt 20 + floor(9664*2/3 = 6442.7); max 20 +
      // floor(9664*(2.33/3 = 0.77667) = 7505.7), below 6/7; m = 1 gives 9754.
      {10004, 0, 2, 503, nullptr, nullptr, false, 6462, 7525, "later moves two plies apart"},
      // One move to go: u = time - 270, both budgets time - 250, and Ponder's
      // extra is capped by the maximum.
      {300000, 0, 1, 0, nullptr, nullptr, false, 299750, 299750, "one move to go"},
      {300000, 0, 1, 0, nullptr, nullptr, true, 299750, 299750, "one move to go, ponder"},
      {271, 0, 1, 0, nullptr, nullptr, true, 21, 21, "one move to go, 1 ms above the reserves"},
      {270, 0, 1, 0, nullptr, nullptr, true, 20, 20, "one move to go, nothing above the reserves"},
      // Tiny and zero clocks: from m = 12 on u = 1000 - 200 - 840 < 0 reads as 0,
      // leaving the minimum thinking time; below it the clock itself caps.
      {1000, 0, 0, 0, nullptr, nullptr, true, 20, 20, "clock below the emergency reserves"},
      {10, 0, 0, 0, nullptr, nullptr, true, 10, 10, "clock below the minimum thinking time"},
      {0, 0, 0, 0, nullptr, nullptr, true, 0, 0, "zero clock"},
      {-500, -100, 0, 0, nullptr, nullptr, true, 0, 0, "a clock run out reads as 0"},
      // Huge clocks. One move to go: u = 2147483647 - 270 = 2147483377, held in
      // single precision as the nearest multiple of 128, 2147483392; + 20.
      {INT_MAX, 0, 1, 0, nullptr, nullptr, true, 2147483412, 2147483412, "int clock, one move to go"},
      // Sudden death with the largest increment: m = 1 gives 20 + 999730 and
      // every later m far more (inc * (m - 1) passes the int range).
      {1000000, INT_MAX, 0, 505, nullptr, nullptr, true, 999750, 999750, "largest increment"},
      {INT_MAX, INT_MAX, 0, 505, nullptr, nullptr, true, 2147483412, 2147483412, "largest clock and increment"},
      // Each option at its bounds, sudden death at ply 505, 60007 ms, no Ponder.
      // H = 0 or E = 0: u = 59807; opt 20 + floor(1196.14), max 20 + floor(3450.4).
      {60007, 0, 0, 505, "Emergency Move Horizon", "0", false, 1216, 3470, "horizon 0"},
      // H = 50: u(50) = 59807 - 3500 = 56307; 20 + floor(1126.14), 20 + floor(3248.5).
      {60007, 0, 0, 505, "Emergency Move Horizon", "50", false, 1146, 3268, "horizon 50"},
      // B = 0: u(50) = 57207; 20 + floor(1144.14), 20 + floor(3300.4).
      {60007, 0, 0, 505, "Emergency Base Time", "0", false, 1164, 3320, "base time 0"},
      // B = 30000: u(50) = 27207; 20 + floor(544.14), 20 + floor(1569.6).
      {60007, 0, 0, 505, "Emergency Base Time", "30000", false, 564, 1589, "base time 30000"},
      {60007, 0, 0, 505, "Emergency Move Time", "0", false, 1216, 3470, "move time 0"},
      // E = 5000: from m = 12 on, u = 59807 - 60000 < 0.
      {60007, 0, 0, 505, "Emergency Move Time", "5000", false, 20, 20, "move time 5000"},
      {60007, 0, 0, 505, "Minimum Thinking Time", "0", false, 1140, 3288, "minimum thinking 0"},
      {60007, 0, 0, 505, "Minimum Thinking Time", "5000", false, 6140, 8288, "minimum thinking 5000"},
      // S = 10 at ply 505: w0 = 1 * 10 / 100 = 0. From m = 2 on w1 > 0 and
      // every ratio is 0, leaving T; at m = 1 both weights are 0 and the move
      // takes all of u.
      {60007, 0, 0, 505, "Slow Mover", "10", false, 20, 20, "slow mover 10, weight 0"},
      {10000, 0, 1, 505, "Slow Mover", "10", false, 9750, 9750, "slow mover 10, both weights 0"},
      // S = 10 at ply 0, two moves: w0 = 778, w1 = 7780, u(2) = 9663. opt 20 +
      // floor(9663/11 = 878.5); max 20 + floor(9663*3/13 = 2229.9), below
      // (778 + 2567.4)/8558 = 0.3909; m = 1 gives 9753.
      {10003, 0, 2, 0, "Slow Mover", "10", false, 898, 2249, "slow mover 10"},
      // S = 1000: w0 = 77800. opt 20 + floor(9663*10/11 = 8784.5); max 20 +
      // floor(9663*(80367.4/85580 = 0.93909) = 9074.4), below 30/31. With
      // Ponder 8804 + 2201 is capped at the maximum.
      {10003, 0, 2, 0, "Slow Mover", "1000", false, 8804, 9094, "slow mover 1000"},
      {10003, 0, 2, 0, "Slow Mover", "1000", true, 9094, 9094, "slow mover 1000, ponder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();  // every case starts from the defaults
    if (c.option)
      set_option(c.option, c.value);
    set_option("Ponder", c.ponder ? "true" : "false");
    for (Color us : {WHITE, BLACK}) {
      TimeManager tm;
      tm.pv_instability(5, 5);  // init clears what an earlier search left
      tm.init(clock_limits(us, c.time, c.inc, c.movestogo), c.ply, us);
      EXPECT_EQ(tm.optimum_time(), c.optimum);
      EXPECT_EQ(tm.maximum_time(), c.maximum);
      EXPECT_EQ(tm.instability_extra_time(), 0);
      EXPECT_EQ(tm.available_time(), c.optimum);
    }
  }
}

// Sudden death at the start of the game, read through the whole curve: no
// moves to go, any count of 0 or less and any count from 50 on plan alike.
TEST_F(TimeManagerTest, MovesToGoOutsideTheHorizonPlanFiftyMoves) {
  TimeManager fifty;
  fifty.init(clock_limits(WHITE, 123457, 1234, 50), 0, WHITE);
  EXPECT_LT(fifty.optimum_time(), fifty.maximum_time());
  for (int movestogo : {0, -1, INT_MIN, 51, INT_MAX}) {
    TimeManager tm;
    tm.init(clock_limits(WHITE, 123457, 1234, movestogo), 0, WHITE);
    EXPECT_EQ(tm.optimum_time(), fifty.optimum_time()) << movestogo;
    EXPECT_EQ(tm.maximum_time(), fifty.maximum_time()) << movestogo;
  }
}

// Over a grid of clocks, plies and options: the optimum never exceeds the
// maximum, neither exceeds the clock, and neither falls below the minimum
// thinking time unless the clock does.
TEST_F(TimeManagerTest, BudgetsStayOrdered) {
  const int times[] = {0, 1, 19, 20, 271, 999, 5000, 60000, 7200000, INT_MAX / 2, INT_MAX};
  const int incs[] = {0, 1, 3000, INT_MAX};
  const int movestogos[] = {0, 1, 2, 7, 40, 49, 50};
  const int plies[] = {0, 30, 111, 255, 400, 509, 10000};
  for (const char* slowMover : {"10", "100", "1000"})
    for (const char* ponder : {"true", "false"}) {
      set_option("Slow Mover", slowMover);
      set_option("Ponder", ponder);
      for (int time : times)
        for (int inc : incs)
          for (int movestogo : movestogos)
            for (int ply : plies) {
              TimeManager tm;
              tm.init(clock_limits(BLACK, time, inc, movestogo), ply, BLACK);
              const int floorTime = std::min(time, 20);
              EXPECT_LE(floorTime, tm.optimum_time()) << time << " " << inc << " " << movestogo << " " << ply;
              EXPECT_LE(tm.optimum_time(), tm.maximum_time())
                  << time << " " << inc << " " << movestogo << " " << ply;
              EXPECT_LE(tm.maximum_time(), time) << time << " " << inc << " " << movestogo << " " << ply;
            }
    }
}

// Extra time: half the optimum per change now, a third per change before,
// each halved or thirded first in whole milliseconds; never beyond what an
// int holds in total.
TEST_F(TimeManagerTest, InstabilityExtraTime) {
  set_option("Ponder", "false");
  TimeManager tm;
  tm.init(clock_limits(WHITE, 10003, 0, 5), 0, WHITE);  // optimum 1910 (above)
  ASSERT_EQ(tm.optimum_time(), 1910);
  const struct {
    int current, previous, extra;
  } cases[] = {{0, 0, 0}, {1, 0, 955}, {0, 1, 636}, {2, 3, 2 * 955 + 3 * 636}, {0, 0, 0}};
  for (const auto& c : cases) {
    tm.pv_instability(c.current, c.previous);
    EXPECT_EQ(tm.instability_extra_time(), c.extra) << c.current << " " << c.previous;
    EXPECT_EQ(tm.available_time(), 1910 + c.extra);
  }

  TimeManager huge;
  huge.init(clock_limits(WHITE, INT_MAX, 0, 1), 0, WHITE);  // optimum 2147483412 (above)
  huge.pv_instability(3, 2);
  EXPECT_EQ(huge.instability_extra_time(), INT_MAX - 2147483412);
  EXPECT_EQ(huge.available_time(), INT_MAX);
}

// The timer's interval. One move to go leaves time - 250 for both budgets
// (at least the minimum thinking time), so the clock sets the available time.
TEST_F(TimeManagerTest, TimerInterval) {
  set_option("Ponder", "false");
  const struct {
    int time, available, interval;
  } clocks[] = {
      {250, 20, 5},          {329, 79, 5},     {330, 80, 5},       // 80 / 16
      {346, 96, 6},          {1849, 1599, 99}, {1866, 1616, 100},  // 101 capped
      {300000, 299750, 100},
  };
  for (const auto& c : clocks) {
    TimeManager tm;
    Search::LimitsType limits = clock_limits(WHITE, c.time, 0, 1);
    tm.init(limits, 0, WHITE);
    ASSERT_EQ(tm.available_time(), c.available);
    EXPECT_EQ(tm.timer_interval(limits), c.interval) << c.time;
  }

  // The extra time of an unstable best move lengthens it too: 80 + 2 * 40.
  TimeManager unstable;
  Search::LimitsType limits = clock_limits(WHITE, 330, 0, 1);
  unstable.init(limits, 0, WHITE);
  unstable.pv_instability(2, 0);
  EXPECT_EQ(unstable.timer_interval(limits), 10);

  // Without time management the budgets do not count.
  TimeManager tm;
  tm.init(clock_limits(WHITE, 300000, 0, 1), 0, WHITE);
  const struct {
    int Search::LimitsType::*field;
    int value, interval;
  } others[] = {{&Search::LimitsType::nodes, 5000, 10},
                {&Search::LimitsType::movetime, 1000, 5},
                {&Search::LimitsType::depth, 5, 100},
                {&Search::LimitsType::mate, 3, 100},
                {&Search::LimitsType::infinite, 1, 100}};
  for (const auto& o : others) {
    Search::LimitsType l = clock_limits(WHITE, 300000, 0, 1);
    l.*o.field = o.value;
    EXPECT_EQ(tm.timer_interval(l), o.interval) << o.value;
  }
  Search::LimitsType nodesAndTime = clock_limits(WHITE, 300000, 0, 1);
  nodesAndTime.nodes = 5000;
  nodesAndTime.movetime = 1000;
  EXPECT_EQ(tm.timer_interval(nodesAndTime), 5);
}

TEST(TimeManagement, InUseOnlyWithoutOtherLimits) {
  Search::LimitsType limits{};
  EXPECT_TRUE(uses_time_management(limits));  // even with no clock at all
  limits.time[WHITE] = 1000;
  limits.inc[BLACK] = 10;
  limits.movestogo = 5;
  limits.ponder = 1;
  EXPECT_TRUE(uses_time_management(limits));
  for (int Search::LimitsType::*field :
       {&Search::LimitsType::movetime, &Search::LimitsType::mate, &Search::LimitsType::depth,
        &Search::LimitsType::nodes, &Search::LimitsType::infinite}) {
    Search::LimitsType l = limits;
    l.*field = 1;
    EXPECT_FALSE(uses_time_management(l));
    l.*field = -1;  // set is not zero
    EXPECT_FALSE(uses_time_management(l));
  }
}

// The stop test, with the budgets of five moves to go from 10003 ms at ply
// 0 without Ponder: optimum (available) 1910, maximum 4071.
TEST_F(TimeManagerTest, StopTest) {
  set_option("Ponder", "false");
  TimeManager tm;
  const Search::LimitsType clock = clock_limits(WHITE, 10003, 0, 5);
  tm.init(clock, 0, WHITE);
  ASSERT_EQ(tm.available_time(), 1910);
  ASSERT_EQ(tm.maximum_time(), 4071);

  Search::LimitsType pondering = clock;
  pondering.ponder = 1;
  Search::LimitsType movetime{}, nodes{}, infinite{}, depth{};
  movetime.movetime = 1000;
  nodes.nodes = 5000;
  infinite.infinite = 1;
  depth.depth = 5;

  const struct {
    const Search::LimitsType* limits;
    int64_t elapsed;
    bool onFirstMove, rootFailLow;
    int64_t nodes;
    bool stop;
    const char* why;
  } cases[] = {
      {&clock, 4061, false, false, 0, false, "maximum less 10 ms reached, not passed"},
      {&clock, 4062, false, false, 0, true, "maximum less 10 ms passed"},
      {&clock, 4062, false, true, 0, true, "a fail low gives no time beyond the maximum"},
      {&clock, 1910, true, false, 0, false, "first move, available time reached"},
      {&clock, 1911, true, false, 0, true, "first move, available time passed"},
      {&clock, 1911, true, true, 0, false, "first move after a fail low goes on"},
      {&clock, 1911, false, false, 0, false, "a later move goes on"},
      {&pondering, 1000000, true, false, 0, false, "never while pondering"},
      {&movetime, 999, true, false, 0, false, "movetime not reached; budgets do not count"},
      {&movetime, 1000, false, false, 0, true, "movetime reached"},
      {&nodes, 1000000, true, false, 4999, false, "node limit not reached"},
      {&nodes, 0, false, false, 5000, true, "node limit reached"},
      {&infinite, 1000000, true, false, 1000000, false, "infinite: never by the clock"},
      {&depth, 1000000, true, false, 1000000, false, "depth: never by the clock"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tm.time_is_up(*c.limits, {c.elapsed, c.onFirstMove, c.rootFailLow, c.nodes}), c.stop) << c.why;

  // A zero clock is up at once.
  TimeManager zero;
  zero.init(clock_limits(WHITE, 0, 0, 0), 0, WHITE);
  EXPECT_TRUE(zero.time_is_up(clock_limits(WHITE, 0, 0, 0), {0, false, false, 0}));
}

}  // namespace
