// Benchmark: reading a generated catalog (default 1,000,000 images, other tables in proportion)
// through the Jet reader, every value of every table, against mdb-export of the same tables to
// /dev/null in the same run (the floor set by libmdb). Prints rows/s of both, their ratio, the
// reader's peak memory against the file size, and the generator's time.
#include "bench/release_only.h"
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "conversion/source_catalog/source_catalog.h"
#include "tools/veld-mkcatalog/jet_writer.h"
#include "tools/veld-mkcatalog/random_catalog.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (veld::bench::refusesDebugBuild("source_catalog_bench")) return 1;
  using namespace veld;
  mkcatalog::RandomOptions options;
  options.images = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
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

  start = std::chrono::steady_clock::now();
  size_t rows = 0, values = 0;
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
  const double readerSeconds = Seconds(start);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = double(usage.ru_maxrss) * 1024 / 1e6;

  start = std::chrono::steady_clock::now();
  for (const auto& table : schema) {
    const std::string command = "mdb-export '" + file + "' " + table.name + " > /dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "mdb-export failed on %s\n", table.name.c_str());
      return 1;
    }
  }
  const double exportSeconds = Seconds(start);
  std::filesystem::remove_all(dir);

  std::printf("catalog: %zu images, %zu rows in %zu tables, %.1f MB; generated in %.2f s\n", options.images, rows,
              schema.size(), fileMb, generateSeconds);
  std::printf("reader:     %.2f s, %.0f rows/s (%zu values)\n", readerSeconds, rows / readerSeconds, values);
  std::printf("mdb-export: %.2f s, %.0f rows/s\n", exportSeconds, rows / exportSeconds);
  std::printf("ratio reader/mdb-export rows/s: %.2f (goal >= 1)\n", exportSeconds / readerSeconds);
  std::printf("reader peak RSS: %.1f MB = %.2f x file size (goal < 2)\n", peakMb, peakMb / fileMb);
  return 0;
}
