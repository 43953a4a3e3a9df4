// A libFuzzer program for the fuzz runner's own test: what an input does is named by its text.
//   grow             keeps 32 bytes on every run (reachable, in a list that lasts)
//   abort-again      aborts on its second run in the process
//   overflow-again   reads past the end of a heap block on its second run in the process
//   hold             holds 200 MB, every byte written, for 3 s, then frees them
//   anything else    nothing
// Run counts live in fixed arrays so that counting allocates nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<void*>* kept = new std::vector<void*>;
int abortRuns = 0;
int overflowRuns = 0;
char* volatile block = nullptr;
volatile char sink = 0;

bool is(const uint8_t* data, size_t size, const char* word) {
  return size == std::strlen(word) && std::memcmp(data, word, size) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (is(data, size, "grow")) {
    kept->push_back(std::malloc(32));
  } else if (is(data, size, "abort-again") && ++abortRuns == 2) {
    std::abort();
  } else if (is(data, size, "overflow-again") && ++overflowRuns == 2) {
    block = static_cast<char*>(std::malloc(8));
    sink = block[8];
    std::free(block);
  } else if (is(data, size, "hold")) {
    const size_t bytes = 200u << 20;
    char* held = static_cast<char*>(std::malloc(bytes));
    std::memset(held, 1, bytes);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    sink = held[bytes - 1];
    std::free(held);
  }
  return 0;
}
