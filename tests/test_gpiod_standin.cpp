// The stand-in for libgpiod 1.6 (tests/standin/libgpiod.cpp) does what 1.6 with the kernel does
// where the back end could go wrong, so that the end-to-end tests would see such a fault: a bulk
// of lines of two chips is refused, a set on a bulk that is not one request's lines acts on the
// request of its first line (every line of it, those the bulk lacks set low), a line another
// consumer holds is refused with EBUSY, and each of these is logged as a misuse.
#include <gpiod.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string log_path() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("gpiod_standin_" + std::to_string(getpid())))
                                      .string();
  return path;
}

// The log's text since the last call.
std::string take_log() {
  std::ifstream in(log_path());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(log_path());
  return text;
}

class GpiodStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Chips without the adapter behind them: only the library's behaviour counts here.
    setenv("K40_GPIO_CHIPS", "gpiochip0=pinctrl-bcm2711:58 gpiochip1=gpio-mockup:8", 1);
    setenv("K40_GPIO_ADAPTER", "none", 1);
    setenv("K40_GPIO_HELD", "gpiochip0:4=w1-gpio", 1);
    setenv("K40_STANDIN_LOG", log_path().c_str(), 1);
  }
  void SetUp() override {
    a_ = gpiod_chip_open_lookup("gpiochip0");
    b_ = gpiod_chip_open_lookup("gpio-mockup");
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(b_, nullptr);
    take_log();
  }
  void TearDown() override {
    gpiod_chip_close(a_);
    gpiod_chip_close(b_);
    std::filesystem::remove(log_path());
  }
  gpiod_line_bulk bulk(gpiod_chip* chip, std::initializer_list<unsigned> offsets) {
    gpiod_line_bulk b = GPIOD_LINE_BULK_INITIALIZER;
    for (unsigned o : offsets) gpiod_line_bulk_add(&b, gpiod_chip_get_line(chip, o));
    return b;
  }
  gpiod_chip* a_ = nullptr;
  gpiod_chip* b_ = nullptr;
};

TEST_F(GpiodStandin, ABulkOfTwoChipsIsRefused) {
  gpiod_line_bulk b = bulk(a_, {17});
  gpiod_line_bulk_add(&b, gpiod_chip_get_line(b_, 1));
  const int values[] = {1, 1};
  errno = 0;
  EXPECT_EQ(gpiod_line_request_bulk_output(&b, "k40eedi", values), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_NE(take_log().find("misuse: request of lines of two chips"), std::string::npos);
}

TEST_F(GpiodStandin, ASetOfLinesNotRequestedTogetherActsOnTheFirstLinesRequest) {
  gpiod_line_bulk first = bulk(a_, {17, 27, 22});
  gpiod_line_bulk second = bulk(a_, {23});
  const int ones[] = {1, 1, 1};
  ASSERT_EQ(gpiod_line_request_bulk_output(&first, "k40eedi", ones), 0);
  ASSERT_EQ(gpiod_line_request_bulk_output(&second, "k40eedi", ones), 0);
  take_log();
  // 27 and 23: the values go to 17 and 27 of the first request, and 22 goes low.
  gpiod_line_bulk mixed = bulk(a_, {27, 23});
  const int set[] = {0, 1};
  EXPECT_EQ(gpiod_line_set_value_bulk(&mixed, set), 0);
  EXPECT_NE(take_log().find("misuse: set_value_bulk of lines not requested together"),
            std::string::npos);
  int got[3] = {-1, -1, -1};
  ASSERT_EQ(gpiod_line_get_value_bulk(&first, got), 0);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 1);
  EXPECT_EQ(got[2], 0);
  int other = -1;
  ASSERT_EQ(gpiod_line_get_value_bulk(&second, &other), 0);
  EXPECT_EQ(other, 1) << "a line of another request changed";
  EXPECT_EQ(take_log().find("misuse"), std::string::npos);
  gpiod_line_release_bulk(&first);
  gpiod_line_release_bulk(&second);
}

TEST_F(GpiodStandin, ALineThatAnotherConsumerHoldsIsBusy) {
  gpiod_line* held = gpiod_chip_get_line(a_, 4);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(gpiod_line_is_used(held));
  EXPECT_STREQ(gpiod_line_consumer(held), "w1-gpio");
  gpiod_line_bulk b = bulk(a_, {4});
  errno = 0;
  EXPECT_EQ(gpiod_line_request_bulk_input(&b, "k40eedi"), -1);
  EXPECT_EQ(errno, EBUSY);
  // Requested twice by the same program: 1.6 refuses it before the kernel.
  gpiod_line_bulk mine = bulk(a_, {5});
  ASSERT_EQ(gpiod_line_request_bulk_input(&mine, "k40eedi"), 0);
  EXPECT_EQ(gpiod_line_request_bulk_input(&mine, "k40eedi"), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_NE(take_log().find("misuse: a line requested twice"), std::string::npos);
  gpiod_line_release_bulk(&mine);
}

}  // namespace
