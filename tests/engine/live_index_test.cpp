// The live slots of a row set, counted and numbered as positions: after any mix of rows
// added, deleted and given back, each slot's position and each position's slot must be
// those of a plain list of alive flags, also where a slot or a count crosses the edge of
// a word or a block.
#include "engine/live_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

namespace varnoke::testing {
namespace {

using detail::LiveIndex;

struct LiveCase {
    const char* name;
    std::size_t start;  // slots at reset
    std::size_t pushes; // slots added, one between each few other changes
    int changes;        // deletes and revivals
    double keep;        // the share of changes that revive a dead slot
};

void PrintTo(const LiveCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveSlots : public ::testing::TestWithParam<LiveCase> {};

void expectSameAs(const LiveIndex& live, const std::vector<char>& alive) {
    long count = 0;
    std::vector<std::size_t> slots;
    for (std::size_t s = 0; s < alive.size(); ++s) {
        ASSERT_EQ(live.before(s), count) << "before slot " << s;
        if (alive[s]) {
            ++count;
            slots.push_back(s);
        }
    }
    ASSERT_EQ(live.before(alive.size()), count);
    ASSERT_EQ(live.count(), count);
    for (std::size_t k = 0; k < slots.size(); ++k)
        ASSERT_EQ(live.kth(static_cast<long>(k)), slots[k]) << "position " << k;
}

TEST_P(LiveSlots, CountsAndNumbersAsAListOfFlags) {
    const LiveCase& c = GetParam();
    std::mt19937 random(7);
    std::vector<char> alive(c.start, 1);
    LiveIndex live;
    live.reset(c.start);
    expectSameAs(live, alive);
    std::size_t pushed = 0;
    for (int i = 0; i < c.changes; ++i) {
        if (pushed < c.pushes && (alive.empty() || i % 3 == 0)) {
            live.push();
            alive.push_back(1);
            ++pushed;
        }
        if (alive.empty()) continue;
        const std::size_t slot =
            std::uniform_int_distribution<std::size_t>(0, alive.size() - 1)(random);
        const bool revive = std::bernoulli_distribution(c.keep)(random);
        // A slot already in the state asked for stays so.
        if (revive) {
            live.revive(slot);
            alive[slot] = 1;
        } else {
            live.kill(slot);
            alive[slot] = 0;
        }
        if (i % 97 == 0) expectSameAs(live, alive);
    }
    for (; pushed < c.pushes; ++pushed) {
        live.push();
        alive.push_back(1);
    }
    expectSameAs(live, alive);
}

INSTANTIATE_TEST_SUITE_P(Changes, LiveSlots,
                         ::testing::Values(LiveCase{"Empty", 0, 0, 0, 0},
                                           LiveCase{"OneSlot", 1, 0, 5, 0.5},
                                           LiveCase{"WordEdge", 64, 1, 200, 0.3},
                                           LiveCase{"BlockEdge", 512, 2, 900, 0.3},
                                           LiveCase{"PartWord", 700, 0, 1500, 0.2},
                                           LiveCase{"AllDeleted", 1100, 0, 20000, 0},
                                           LiveCase{"GrownFromNothing", 0, 3000, 3000, 0.4},
                                           LiveCase{"GrownPastBlocks", 1000, 2500, 6000, 0.5},
                                           LiveCase{"ManyBlocks", 20000, 600, 4000, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnoke::testing
