/*
 * Keeps the run's procedures in three hash maps by name: record steps, replace evaluators and
 * delete evaluators. Registration rejects an empty procedure or a name already taken, and an
 * evaluator name may live in only one of the two evaluator maps. Each call looks its name up,
 * trying the entry found last before hashing, and runs it. A name with no procedure shows
 * kNotAvailableText plus the name and sets stopFlag, so the run loop ends rather than skipping the
 * step.
 */
#include "process/registry.h"

#include "process/run_context.h"

#include <stdexcept>

namespace varnoke {

namespace {

template <typename Map, typename Proc>
void addUnique(Map& map, std::string name, Proc proc, const char* family) {
    // Calling an empty std::function would throw bad_function_call mid-run, so it is refused here
    // at start-up.
    if (!proc) throw std::logic_error(std::string("empty ") + family + " procedure: " + name);
    // On a taken name emplace leaves the map unchanged and it points at the entry already there.
    auto [it, inserted] = map.emplace(std::move(name), std::move(proc));
    if (!inserted) throw std::logic_error(std::string(family) + " registered twice: " + it->first);
}

// The run cannot go on without the procedure: say which one and stop.
void reportMissing(std::string_view name, RunContext& ctx) {
    ctx.shared.msgAnswer = ctx.platform.prompter.messageBox(
        std::string(kNotAvailableText) + std::string(name), msgbox::OkOnly);
    ctx.shared.stopFlag = std::string(kFlagYes);
}

} // namespace

void Registry::addStep(std::string name, StepProc proc) {
    addUnique(steps_, std::move(name), std::move(proc), "step");
}

void Registry::addRepEvaluator(std::string name, RepEvaluator proc) {
    // One name in both evaluator maps would leave hasEvaluator and the dispatchers no single
    // answer, so the other family is checked first.
    if (del_.count(name)) throw std::logic_error("evaluator registered twice: " + name);
    addUnique(rep_, std::move(name), std::move(proc), "evaluator");
}

void Registry::addDelEvaluator(std::string name, DelEvaluator proc) {
    if (rep_.count(name)) throw std::logic_error("evaluator registered twice: " + name);
    addUnique(del_, std::move(name), std::move(proc), "evaluator");
}

bool Registry::hasStep(std::string_view name) const {
    return steps_.find(name) != steps_.end();
}

bool Registry::hasEvaluator(std::string_view name) const {
    return rep_.find(name) != rep_.end() || del_.find(name) != del_.end();
}

template <typename Proc>
const Proc* Registry::find(const ByName<Proc>& map, LastFound<Proc>& last, std::string_view name) {
    // A hit costs one string compare; the pointer stays good because unordered_map keeps its
    // elements in place through rehashing.
    if (last.entry && last.entry->first == name) return &last.entry->second;
    auto it = map.find(name);
    if (it == map.end()) return nullptr;
    // Only a hit is kept, so a miss leaves the previous entry cached.
    last.entry = &*it;
    return &it->second;
}

void Registry::callStep(std::string_view name, RunContext& ctx) const {
    if (const StepProc* proc = find(steps_, lastStep_, name)) return (*proc)(ctx);
    reportMissing(name, ctx);
}

void Registry::callRep(std::string_view name, RunContext& ctx, Value& compareThis,
                       Value& inputThis) const {
    if (const RepEvaluator* proc = find(rep_, lastRep_, name))
        return (*proc)(ctx, compareThis, inputThis);
    reportMissing(name, ctx);
}

void Registry::callDel(std::string_view name, RunContext& ctx, Value& compareThis) const {
    if (const DelEvaluator* proc = find(del_, lastDel_, name)) return (*proc)(ctx, compareThis);
    reportMissing(name, ctx);
}

std::vector<std::string> Registry::missing(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const auto& name : names)
        if (!hasStep(name) && !hasEvaluator(name)) out.push_back(name);
    return out;
}

} // namespace varnoke
