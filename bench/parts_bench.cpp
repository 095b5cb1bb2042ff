// Benchmarks of the parts of a print run, each on its own tables: reading a
// report from memory, the layout, composing one unit, printing one unit into
// a counting printer, and the whole chart in one process without its start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_platform.h"
#include "bench/png_bench.h"
#include "compose/text_line.h"
#include "compose/unit_grid.h"
#include "layout/connectors.h"
#include "layout/slot_table.h"
#include "platform/memory_source.h"
#include "print/build.h"
#include "print/ibm8/band_printer.h"
#include "print/lq24/band_printer.h"
#include "print/print_run.h"
#include "print/printer_stream.h"
#include "report/read_report.h"

#ifndef KINPRINT_EXAMPLES
#error "KINPRINT_EXAMPLES must name the folder of the bundled reports"
#endif

namespace {

using namespace kin;

bench::BenchPlatform g_platform;

// The program's run is static; so is the benchmarks'.
Run g_run;
PersonTable& g_people = g_run.people;
SlotTable& g_slots = g_run.slots;
UnitGrid& g_grid = g_run.grid;
GapRow& g_gap = g_run.gap;
PrinterStream& g_out = g_run.printer;

std::string load_report(const char* name) {
  const std::string path = std::string(KINPRINT_EXAMPLES) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kinprint_bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& report_bytes(const char* name) {
  static const std::string widest = load_report("widest.txt");
  static const std::string large = load_report("large.txt");
  return std::string(name) == "widest" ? widest : large;
}

void read_into(const std::string& bytes, PersonTable& t) {
  SpanSource src(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (read_report(src, t) != 0) std::abort();  // memory never fails
}

void lay_out(const PersonTable& t, SlotTable& s) {
  clear_slot_table(s);
  assign_slots(t, s);
  classify_connectors(t, s);
  extend_connectors(s);
}

// Reads, cuts and lays out a bundled report into the global tables, as the
// program does before it prints.
void prepare(const char* name) {
  read_into(report_bytes(name), g_people);
  cut_event_texts(g_people);
  lay_out(g_people, g_slots);
}

void BM_read_report(benchmark::State& state, const char* name) {
  const std::string& bytes = report_bytes(name);
  for (auto _ : state) {
    read_into(bytes, g_people);
    benchmark::DoNotOptimize(g_people.last_person);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_layout(benchmark::State& state, const char* name) {
  prepare(name);
  for (auto _ : state) {
    lay_out(g_people, g_slots);
    benchmark::DoNotOptimize(g_slots.last_unit);
  }
  state.counters["units"] = g_slots.last_unit + 1;
}

// One unit per iteration, walking the chart from its first unit to its last
// as the print run does.
void BM_compose_unit(benchmark::State& state, const char* name, const Build* build) {
  prepare(name);
  const int16_t units = static_cast<int16_t>(g_slots.last_unit + 1);
  int16_t u = 0;
  for (auto _ : state) {
    compose_unit(g_grid, g_gap, g_people, g_slots, build->gap_shape, u);
    benchmark::ClobberMemory();
    if (++u == units) u = 0;
  }
}

// The units of the chart, composed beforehand, printed one per iteration.
void BM_print_unit(benchmark::State& state, const char* name, const Build* build) {
  prepare(name);
  const int units = g_slots.last_unit + 1;
  std::vector<UnitGrid> grids(static_cast<size_t>(units));
  std::vector<GapRow> gaps(static_cast<size_t>(units));
  for (int16_t u = 0; u < units; ++u) {
    compose_unit(grids[static_cast<size_t>(u)], gaps[static_cast<size_t>(u)], g_people, g_slots,
                 build->gap_shape, u);
  }
  g_out.open(g_run.platform);
  size_t u = 0;
  for (auto _ : state) {
    build->print_unit(grids[u], gaps[u], g_out, *g_run.platform.console);
    if (++u == grids.size()) u = 0;
  }
  g_out.finish();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * build->unit_bytes));
}

// Everything a program run does after the file dialogue: read, cut, lay
// out, compose and print every unit into the counting printer.
void BM_chart(benchmark::State& state, const char* name, const Build* build) {
  const std::string& bytes = report_bytes(name);
  uint64_t before = g_platform.printer.bytes;
  for (auto _ : state) {
    read_into(bytes, g_people);
    cut_event_texts(g_people);
    lay_out(g_people, g_slots);
    print_run(g_run, *build);
    g_out.finish();
  }
  state.SetBytesProcessed(static_cast<int64_t>(g_platform.printer.bytes - before));
}

void register_parts() {
  const char* reports[] = {"widest", "large"};
  for (const char* r : reports) {
    benchmark::RegisterBenchmark((std::string("read_report/") + r).c_str(), BM_read_report, r)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const char* r : reports) {
    benchmark::RegisterBenchmark((std::string("layout/") + r).c_str(), BM_layout, r)
        ->Unit(benchmark::kMicrosecond);
  }
  struct Named {
    const char* name;
    const Build* build;
  };
  const Named builds[] = {{"ibm", &ibm8::BUILD}, {"lq", &lq24::BUILD}};
  for (const Named& b : builds) {
    benchmark::RegisterBenchmark((std::string("compose_unit/") + b.name).c_str(), BM_compose_unit,
                                 "widest", b.build);
  }
  for (const Named& b : builds) {
    benchmark::RegisterBenchmark((std::string("print_unit/") + b.name).c_str(), BM_print_unit,
                                 "widest", b.build)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const Named& b : builds) {
    benchmark::RegisterBenchmark((std::string("chart/") + b.name + "/widest").c_str(), BM_chart,
                                 "widest", b.build)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

// Besides Google Benchmark's own flags: --png=FILE (repeatable) adds
// png_encode/NAME, libpng alone encoding the image in FILE (NAME is its base
// name without the extension).
int main(int argc, char** argv) {
  g_run.platform = g_platform.install();
  benchmark::Initialize(&argc, argv);
  int rest = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--png=", 0) == 0) {
      if (!bench::register_png_encode(a.substr(6))) return 2;
    } else {
      argv[rest++] = argv[i];
    }
  }
  argc = rest;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_parts();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
