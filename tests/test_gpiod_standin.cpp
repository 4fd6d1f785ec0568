// The stand-in for libgpiod (tests/standin/libgpiod.cpp for 1.6, libgpiod2.cpp for 2.x; the cases
// are those of the version built) does what the library with the kernel does where the back end
// could go wrong, so that the end-to-end tests would see such a fault, and logs each misuse. On
// 1.6: a bulk of lines of two chips is refused, a set on a bulk that is not one request's lines
// acts on the request of its first line (every line of it, those the bulk lacks set low). On 2.x:
// values are set and read by offset, whatever the order of the offsets, an offset that is not in
// the request is refused with EINVAL and nothing is set, a set of an input with EPERM, and the
// chips are found by listing /dev, while every other folder is listed as it is. On both, a line
// another consumer holds is refused with EBUSY, and so is a line the program holds already.
#include <dirent.h>
#include <gpiod.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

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

bool logged(const std::string& log, const std::string& line) {
  return log.find(line) != std::string::npos;
}

// Two chips without the adapter behind them (only the library's behaviour counts here), a line of
// the first held by another consumer.
class Chips : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("K40_GPIO_CHIPS", "gpiochip0=pinctrl-bcm2711:58 gpiochip1=gpio-mockup:8", 1);
    setenv("K40_GPIO_ADAPTER", "none", 1);
    setenv("K40_GPIO_HELD", "gpiochip0:4=w1-gpio", 1);
    setenv("K40_STANDIN_LOG", log_path().c_str(), 1);
  }
};

#if K40_LIBGPIOD_MAJOR >= 2

class GpiodStandin : public Chips {
 protected:
  void SetUp() override {
    chip_ = gpiod_chip_open("/dev/gpiochip0");
    ASSERT_NE(chip_, nullptr);
    take_log();
  }
  void TearDown() override {
    for (gpiod_line_request* r : requests_) gpiod_line_request_release(r);
    gpiod_chip_close(chip_);
    std::filesystem::remove(log_path());
  }
  // Requests `offsets` in this order, outputs with `values` as their first values; null on a
  // refusal.
  gpiod_line_request* request(std::vector<unsigned> offsets, gpiod_line_direction direction,
                              std::vector<gpiod_line_value> values = {}) {
    gpiod_line_settings* settings = gpiod_line_settings_new();
    gpiod_line_config* lines = gpiod_line_config_new();
    gpiod_request_config* config = gpiod_request_config_new();
    gpiod_line_settings_set_direction(settings, direction);
    gpiod_line_config_add_line_settings(lines, offsets.data(), offsets.size(), settings);
    if (!values.empty()) gpiod_line_config_set_output_values(lines, values.data(), values.size());
    gpiod_request_config_set_consumer(config, "k40eedi");
    gpiod_line_request* r = gpiod_chip_request_lines(chip_, config, lines);
    const int e = errno;
    gpiod_request_config_free(config);
    gpiod_line_config_free(lines);
    gpiod_line_settings_free(settings);
    if (r != nullptr) requests_.push_back(r);
    errno = e;
    return r;
  }
  gpiod_chip* chip_ = nullptr;
  std::vector<gpiod_line_request*> requests_;
};

constexpr gpiod_line_value high = GPIOD_LINE_VALUE_ACTIVE, low = GPIOD_LINE_VALUE_INACTIVE;

TEST_F(GpiodStandin, ValuesGoByOffsetWhateverTheirOrder) {
  gpiod_line_request* r = request({17, 27, 22}, GPIOD_LINE_DIRECTION_OUTPUT, {high, low, high});
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(logged(take_log(), "request gpiochip0 output 17 27 22 by k40eedi"));
  const unsigned shuffled[] = {22, 17, 27};
  gpiod_line_value got[3] = {};
  ASSERT_EQ(gpiod_line_request_get_values_subset(r, 3, shuffled, got), 0);
  EXPECT_EQ(got[0], high);
  EXPECT_EQ(got[1], high);
  EXPECT_EQ(got[2], low);
  // A subset sets its own lines only.
  const unsigned two[] = {27, 17};
  const gpiod_line_value set[] = {high, low};
  ASSERT_EQ(gpiod_line_request_set_values_subset(r, 2, two, set), 0);
  ASSERT_EQ(gpiod_line_request_get_values(r, got), 0);
  EXPECT_EQ(got[0], low) << "17";
  EXPECT_EQ(got[1], high) << "27";
  EXPECT_EQ(got[2], high) << "22, not in the set";
  EXPECT_FALSE(logged(take_log(), "misuse"));
}

TEST_F(GpiodStandin, AnOffsetOutsideTheRequestOrASetOfAnInputIsRefusedAndSetsNothing) {
  gpiod_line_request* out = request({17, 27}, GPIOD_LINE_DIRECTION_OUTPUT, {low, low});
  gpiod_line_request* in = request({6}, GPIOD_LINE_DIRECTION_INPUT);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(in, nullptr);
  take_log();
  const unsigned with_stranger[] = {17, 5};
  const gpiod_line_value both_high[] = {high, high};
  struct Case {
    const char* name;
    std::function<int()> call;
    int error;
    const char* misuse;
  } cases[] = {
      {"a set with an offset of another line",
       [&] { return gpiod_line_request_set_values_subset(out, 2, with_stranger, both_high); },
       EINVAL, "misuse: set_values_subset of the offset 5, which is not in the request"},
      {"a read of an offset of another line",
       [&] { return static_cast<int>(gpiod_line_request_get_value(out, 6)); }, EINVAL,
       "misuse: get_value of the offset 6, which is not in the request"},
      {"a set of an input", [&] { return gpiod_line_request_set_value(in, 6, high); }, EPERM,
       "misuse: set_value of the input 6"},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(c.call(), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_TRUE(logged(take_log(), c.misuse)) << c.name;
    EXPECT_EQ(gpiod_line_request_get_value(out, 17), low) << c.name << " set a line";
  }
}

TEST_F(GpiodStandin, ALineThatAnotherConsumerHoldsIsBusy) {
  gpiod_line_info* info = gpiod_chip_get_line_info(chip_, 4);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(gpiod_line_info_is_used(info));
  EXPECT_STREQ(gpiod_line_info_get_consumer(info), "w1-gpio");
  gpiod_line_info_free(info);
  errno = 0;
  EXPECT_EQ(request({5, 4}, GPIOD_LINE_DIRECTION_INPUT), nullptr);
  EXPECT_EQ(errno, EBUSY);
  info = gpiod_chip_get_line_info(chip_, 5);
  EXPECT_FALSE(gpiod_line_info_is_used(info)) << "a refused request took a line";
  gpiod_line_info_free(info);
  // Requested twice by the same program: the kernel refuses the second.
  ASSERT_NE(request({5}, GPIOD_LINE_DIRECTION_INPUT), nullptr);
  errno = 0;
  EXPECT_EQ(request({5}, GPIOD_LINE_DIRECTION_INPUT), nullptr);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_TRUE(logged(take_log(), "misuse: a line requested twice"));
  info = gpiod_chip_get_line_info(chip_, 5);
  EXPECT_STREQ(gpiod_line_info_get_consumer(info), "k40eedi");
  gpiod_line_info_free(info);
}

// The names a listing of `folder` gives, through the C library's functions as a program calls
// them.
std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) names.insert(e->d_name);
  closedir(d);
  return names;
}

TEST_F(GpiodStandin, TheChipsAreFoundByListingDevAndOtherFoldersAreListedAsTheyAre) {
  std::set<std::string> chips;
  for (const std::string& name : listing("/dev"))
    if (gpiod_is_gpiochip_device(("/dev/" + name).c_str())) chips.insert(name);
  EXPECT_EQ(chips, (std::set<std::string>{"gpiochip0", "gpiochip1"}));
  EXPECT_TRUE(listing("/dev").count("null")) << "/dev lists only chips";

  const std::filesystem::path folder = log_path() + ".d";
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "gpiochip9") << "";
  EXPECT_EQ(listing(folder.string()), (std::set<std::string>{".", "..", "gpiochip9"}));
  EXPECT_FALSE(gpiod_is_gpiochip_device((folder / "gpiochip9").c_str()));
  std::filesystem::remove_all(folder);
}

#else

class GpiodStandin : public Chips {
 protected:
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
  EXPECT_TRUE(logged(take_log(), "misuse: request of lines of two chips"));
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
  EXPECT_TRUE(logged(take_log(), "misuse: set_value_bulk of lines not requested together"));
  int got[3] = {-1, -1, -1};
  ASSERT_EQ(gpiod_line_get_value_bulk(&first, got), 0);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 1);
  EXPECT_EQ(got[2], 0);
  int other = -1;
  ASSERT_EQ(gpiod_line_get_value_bulk(&second, &other), 0);
  EXPECT_EQ(other, 1) << "a line of another request changed";
  EXPECT_FALSE(logged(take_log(), "misuse"));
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
  EXPECT_TRUE(logged(take_log(), "misuse: a line requested twice"));
  gpiod_line_release_bulk(&mine);
}

#endif

}  // namespace
