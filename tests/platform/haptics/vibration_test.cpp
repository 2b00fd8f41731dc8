/*
 * Checks that vibration requests, cancels included, are recorded and passed to an optional hook.
 * Record, hook and total are shared static state, so each test clears the record first.
 */
#include "platform/haptics/Vibration.h"

#include <gtest/gtest.h>

namespace jw {
namespace {

TEST(Vibration, RecordsEveryRequestAndCallsTheHook) {
    Vibration::clearRecord();
    std::vector<long> hooked;
    Vibration::setHook([&](const VibrationRequest& r) { hooked.push_back(r.milliseconds); });
    Vibration::vibrate(50);
    Vibration::vibrate(50);
    Vibration::cancel();
    Vibration::vibrate(-3);
    // The hook refers to a local vector and must be gone before the test ends. The request for 300
    // is therefore recorded but not hooked: five records, four hook calls.
    Vibration::setHook({});
    Vibration::vibrate(300);
    const auto& rec = Vibration::record();
    ASSERT_EQ(rec.size(), 5u);
    EXPECT_EQ(rec[0].milliseconds, 50);
    EXPECT_EQ(rec[1].milliseconds, 50);
    EXPECT_EQ(rec[2].kind, VibrationRequest::Kind::Cancel);
    EXPECT_EQ(rec[3].milliseconds, 0) << "a negative length vibrates for nothing";
    EXPECT_EQ(hooked, (std::vector<long>{50, 50, 0, 0}));
}

TEST(Vibration, RecordIsBounded) {
    Vibration::clearRecord();
    // Clearing the record is not assumed to reset the total, so the difference is measured.
    const uint64_t before = Vibration::totalRequests();
    for (size_t i = 0; i < Vibration::kMaxRecord + 10; ++i) Vibration::vibrate(long(i));
    EXPECT_LE(Vibration::record().size(), Vibration::kMaxRecord);
    EXPECT_EQ(Vibration::record().back().milliseconds, long(Vibration::kMaxRecord + 9));
    EXPECT_EQ(Vibration::totalRequests() - before, Vibration::kMaxRecord + 10);
}

} // namespace
} // namespace jw
