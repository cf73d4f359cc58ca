/*
 * Checks that fill_pages brings the whole pages inside a byte range into memory, leaves partly
 * covered pages alone and keeps earlier contents. Each test takes a fresh anonymous Mapping, calls
 * fill_pages on part of it, then asks the kernel which pages are resident.
 */
#include "platform/page_fill.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace {

struct Mapping {
    explicit Mapping(std::size_t pages_) : pages(pages_), page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        at = static_cast<unsigned char*>(
            mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    }
    ~Mapping() { munmap(at, pages * page); }
    std::vector<bool> present() const {
        // mincore writes one byte per page, and its low bit alone tells residency, hence the mask
        // below.
        std::vector<unsigned char> v(pages);
        EXPECT_EQ(mincore(at, pages * page, v.data()), 0);
        std::vector<bool> out;
        for (unsigned char c : v) out.push_back((c & 1u) != 0);
        return out;
    }
    std::size_t pages, page;
    unsigned char* at = nullptr;
};

bool kernel_fills() {
    // MADV_POPULATE_WRITE came with Linux 5.14; older kernels refuse it.
    Mapping m(1);
    return madvise(m.at, m.page, 23) == 0;
}

TEST(PageFill, WholePagesInsideTheRangeArePresentAndKeepWhatTheyHeld) {
    if (!kernel_fills()) GTEST_SKIP() << "the kernel has no MADV_POPULATE_WRITE";
    Mapping m(16);
    ASSERT_NE(m.at, MAP_FAILED);
    m.at[5 * m.page + 9] = 7;  // one page written before
    // From part-way into page 0 to part-way into page 12: pages 1 to 11
    // are whole within it.
    tovu::platform::fill_pages(m.at + 100, 12 * m.page);
    // Sampled before the reads below, because touching a page can itself make it resident.
    const std::vector<bool> present = m.present();
    for (std::size_t k = 0; k < m.pages; ++k) EXPECT_EQ(present[k], k >= 1 && k <= 11) << "page " << k;
    EXPECT_EQ(m.at[5 * m.page + 9], 7);
    EXPECT_EQ(m.at[6 * m.page], 0);
}

// Needs no kernel probe, since the pages must stay absent either way.
TEST(PageFill, RangesWithNoWholePageChangeNothing) {
    Mapping m(4);
    ASSERT_NE(m.at, MAP_FAILED);
    tovu::platform::fill_pages(m.at + 1, m.page - 2);
    // Crosses a page boundary yet covers just half of each neighbour.
    tovu::platform::fill_pages(m.at + m.page / 2, m.page);
    tovu::platform::fill_pages(m.at, 0);
    for (bool p : m.present()) EXPECT_FALSE(p);
}

}  // namespace
