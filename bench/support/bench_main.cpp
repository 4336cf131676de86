// The main() of every benchmark program: the log's stderr sink is off so that figures stay
// readable.

#include <benchmark/benchmark.h>

#include "platform/core/log.h"

int main(int argc, char** argv) {
  game::Log::SetStderrEnabled(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
