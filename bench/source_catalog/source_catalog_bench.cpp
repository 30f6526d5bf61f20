// Benchmark: reading a generated catalog (default 1,000,000 images, other tables in proportion)
// through our Jet reader, every value of every table, against mdb-export of the same tables to
// /dev/null in the same run, several rounds taken in turn (default 3). Prints the median rows/s of
// both, their ratio (goal: the reader at least 3 times mdb-export), the reader's peak memory against
// the file size, and the generator's time. Usage: source_catalog_bench [IMAGES [ROUNDS]].
#include "bench/release_only.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/source_catalog/source_catalog.h"
#include "tools/veld-mkcatalog/jet_writer.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (veld::bench::refusesDebugBuild("source_catalog_bench")) return 1;
  using namespace veld;
  mkcatalog::RandomOptions options;
  options.images = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const size_t rounds = std::max<size_t>(1, argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("veld-source-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "ImageCatalog.mdb").string();
  const auto schema = mkcatalog::OldCatalogSchema();

  // The generator runs in a child so that its memory does not count as the reader's.
  auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    mkcatalog::WriteOptions write;
    write.password = u"Tq4mWz8Rn";
    write.creationDate = 39000.25;
    mkcatalog::WriteJetDatabase(file, mkcatalog::RandomCatalog(options), write);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  const double generateSeconds = Seconds(start);
  const double fileMb = double(std::filesystem::file_size(file)) / 1e6;

  size_t rows = 0, values = 0;
  std::vector<double> readerSeconds, exportSeconds;
  for (size_t round = 0; round < rounds; ++round) {
    start = std::chrono::steady_clock::now();
    rows = values = 0;
    {
      auto db = source::MakeJetDatabase();
      db->Open(file, ";PWD=Tq4mWz8Rn");
      for (const auto& table : schema) {
        auto rs = db->OpenTable(table.name);
        for (; !rs->IsEOF(); rs->MoveNext(), ++rows)
          for (const auto& column : table.columns) {
            rs->GetFieldValue(column.name);
            ++values;
          }
      }
    }
    readerSeconds.push_back(Seconds(start));

    start = std::chrono::steady_clock::now();
    for (const auto& table : schema) {
      const std::string command = "mdb-export '" + file + "' " + table.name + " > /dev/null";
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "mdb-export failed on %s\n", table.name.c_str());
        return 1;
      }
    }
    exportSeconds.push_back(Seconds(start));
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = double(usage.ru_maxrss) * 1024 / 1e6;
  const double reader = Median(readerSeconds), exporter = Median(exportSeconds);
  std::filesystem::remove_all(dir);

  std::printf("catalog: %zu images, %zu rows in %zu tables, %.1f MB; generated in %.2f s\n", options.images, rows,
              schema.size(), fileMb, generateSeconds);
  std::printf("median of %zu rounds\n", rounds);
  std::printf("reader:     %.2f s, %.0f rows/s (%zu values)\n", reader, rows / reader, values);
  std::printf("mdb-export: %.2f s, %.0f rows/s\n", exporter, rows / exporter);
  std::printf("ratio reader/mdb-export rows/s: %.2f (goal >= 3)\n", exporter / reader);
  std::printf("reader peak RSS: %.1f MB = %.2f x file size (goal < 2)\n", peakMb, peakMb / fileMb);
  return 0;
}
