#pragma once
// Splits a large computation over the processor's cores: the range [0, count) is cut into
// pieces that worker threads take in turn, the calling thread working along. Every thread is
// joined before ParallelFor returns, so results written per piece are complete and visible
// then. An exception thrown by a piece (running out of memory, say) stops the pieces not yet
// begun and is thrown again on the calling thread once all threads have ended.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace vellisk {

// The number of threads ParallelFor uses at most (the processor's cores, at least 1).
unsigned ParallelThreads();

// Runs piece(index, begin, end) for consecutive pieces of [0, count), `pieces` of them at
// most, index 0 covering the lowest part. With one piece, or one core, all runs on the calling
// thread.
void ParallelFor(std::size_t count, std::size_t pieces,
                 const std::function<void(std::size_t index, std::size_t begin, std::size_t end)>& piece);

// Works through [0, count) in batches of `batch`, each made on every core in pieces of `piece`
// and then followed, in order, by work that must see one batch after the other. While a batch
// is made, one thread follows the batch before it, so the cores do not wait for the following.
// For each batch in turn (batch number n, its range [first, first + size)):
//   start(n, first, size) on the calling thread before the batch is made (the front end's yield
//     and anything the pieces need set up);
//   make(n, index, begin, end) for each piece of it, `index` counted from 0 within the batch;
//   follow(n, first, size), on one thread, while batch n + 1 is made, or after the last batch.
// A batch's results must be kept apart from the next one's (by n % 2, say). An exception from
// any of them stops the work and is thrown again on the calling thread.
void ParallelBatches(
    std::size_t count, std::size_t batch, std::size_t piece,
    const std::function<void(std::size_t n, std::size_t first, std::size_t size)>& start,
    const std::function<void(std::size_t n, std::size_t index, std::size_t begin, std::size_t end)>& make,
    const std::function<void(std::size_t n, std::size_t first, std::size_t size)>& follow);

// Runs each(i) for every i of [0, count), in pieces of `grain` indexes on every core: for work
// on items that depend on nothing but themselves. A piece stops at its first exception; once
// every piece has ended, the exception of the lowest index is thrown again, so that the same
// input fails the same way whatever the number of threads.
template <class Each>
void ParallelEach(std::size_t count, std::size_t grain, Each&& each) {
    if (count == 0) return;
    const std::size_t pieces = (count + std::max<std::size_t>(grain, 1) - 1) / std::max<std::size_t>(grain, 1);
    std::vector<std::exception_ptr> errors(pieces);
    ParallelFor(count, pieces, [&](std::size_t k, std::size_t begin, std::size_t end) {
        try {
            for (std::size_t i = begin; i < end; ++i) each(i);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    });
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

// Sorts `items` by `less` (a strict weak order) as std::stable_sort does, on every core: runs of
// the list are sorted each on a thread of its own, then merged in pairs of neighbours, the left
// run's equal items first, until one run is left.
template <typename T, typename Less>
void ParallelStableSort(std::vector<T>& items, Less less) {
    constexpr std::size_t kLeastRun = 8192;
    const std::size_t n = items.size();
    const std::size_t runs = std::min<std::size_t>(ParallelThreads(), n / kLeastRun);
    if (runs < 2) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<std::size_t> edges(runs + 1);
    for (std::size_t k = 0; k <= runs; ++k) edges[k] = n / runs * k + std::min(k, n % runs);
    ParallelEach(runs, 1, [&](std::size_t k) {
        std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(edges[k]),
                         items.begin() + static_cast<std::ptrdiff_t>(edges[k + 1]), less);
    });
    std::vector<T> other(n);
    std::vector<T>* from = &items;
    std::vector<T>* to = &other;
    while (edges.size() > 2) {
        const std::size_t pairs = edges.size() / 2;  // the last run of an odd count is copied alone
        std::vector<std::size_t> joined;
        for (std::size_t k = 0; k < edges.size(); k += 2) joined.push_back(edges[k]);
        if (joined.back() != n) joined.push_back(n);
        ParallelEach(pairs, 1, [&](std::size_t k) {
            const auto at = [](std::vector<T>& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
            const std::size_t a = edges[2 * k], b = edges[std::min(2 * k + 1, edges.size() - 1)],
                              c = edges[std::min(2 * k + 2, edges.size() - 1)];
            std::merge(at(*from, a), at(*from, b), at(*from, b), at(*from, c), at(*to, a), less);
        });
        edges = std::move(joined);
        std::swap(from, to);
    }
    if (from != &items) items.swap(*from);
}

}  // namespace vellisk
