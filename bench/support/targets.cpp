/*
 * Gathers the verdicts on measured figures and turns them into the program's exit status.
 * require() judges a value at once, while require_median() only stores it under its figure's name
 * until exit_status() sorts the values and judges their median. Both paths report through
 * say_missed(), which sets one shared flag that is never cleared.
 */
#include "targets.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace vrk::bench {
namespace {

bool missed = false;

struct Repetitions {
    double target = 0;
    std::vector<double> values;
};

// In the order the benchmarks ran, so that the closing lines follow them.
std::vector<std::pair<std::string, Repetitions>>& judged_by_median()
{
    static std::vector<std::pair<std::string, Repetitions>> figures;
    return figures;
}

void say_missed(const std::string& figure, double value, double target)
{
    std::fprintf(stderr, "missed: %s is %.1f, over its target of %.1f\n", figure.c_str(), value,
                 target);
    missed = true;
}

} // namespace

void require(benchmark::State& state, const std::string& figure, double value, double target)
{
    // A value equal to its target passes.
    if (value <= target)
        return;
    state.counters["missed"] = 1;
    say_missed(figure, value, target);
}

void require_median(const std::string& figure, double value, double target)
{
    auto& figures = judged_by_median();
    auto found = std::find_if(figures.begin(), figures.end(),
                              [&figure](const auto& entry) { return entry.first == figure; });
    // The first call for a figure fixes its target; later calls only add their value.
    if (found == figures.end())
        found = figures.insert(figures.end(), {figure, Repetitions{target, {}}});
    found->second.values.push_back(value);
}

int exit_status()
{
    // Each entry got a value when it was made, so size() - 1 cannot wrap below zero. Three values
    // give index 1, and four also give index 1.
    for (auto& [figure, repetitions] : judged_by_median()) {
        std::vector<double>& values = repetitions.values;
        std::sort(values.begin(), values.end());
        // The lower middle of an even count: the figure a repetition actually reached.
        const double median = values.at((values.size() - 1) / 2);
        if (median > repetitions.target)
            say_missed(figure + " (median of " + std::to_string(values.size()) + ")", median,
                       repetitions.target);
    }
    // A second call does not report the same medians again, yet returns the same status because
    // the flag stays.
    judged_by_median().clear();
    return missed ? 1 : 0;
}

} // namespace vrk::bench
