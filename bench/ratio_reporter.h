#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The console table, plus each benchmark's real and CPU time per iteration (with repetitions,
// the median's) in microseconds, kept so that a benchmark can print how it compares with its
// floor.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        // In microseconds, whatever unit the benchmark reports in.
        const double to_us = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        m_real[run.run_name.function_name] = run.GetAdjustedRealTime() * to_us;
        m_cpu[run.run_name.function_name] = run.GetAdjustedCPUTime() * to_us;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // One line: the summed real times of `top` over those of `bottom`, the same for the CPU
  // times in brackets, and both real times. Nothing when one of them did not run.
  void Ratio(const char* label, const std::vector<std::string>& top,
             const std::vector<std::string>& bottom) const
  {
    const auto real_top = Total(m_real, top);
    const auto real_bottom = Total(m_real, bottom);
    const auto cpu_top = Total(m_cpu, top);
    const auto cpu_bottom = Total(m_cpu, bottom);
    if (!real_top || !real_bottom || !cpu_top || !cpu_bottom || *real_bottom <= 0 ||
        *cpu_bottom <= 0)
      return;
    std::printf("  %-50s %6.2f (%5.2f)   %.1f us / %.1f us\n", label, *real_top / *real_bottom,
                *cpu_top / *cpu_bottom, *real_top, *real_bottom);
  }

private:
  static std::optional<double> Total(const std::map<std::string, double>& times,
                                     const std::vector<std::string>& names)
  {
    double total = 0;
    for (const std::string& name : names) {
      const auto found = times.find(name);
      if (found == times.end())
        return std::nullopt;
      total += found->second;
    }
    return total;
  }

  std::map<std::string, double> m_real;
  std::map<std::string, double> m_cpu;
};
