// The FT232H back end's batches on the stand-in for libftdi1 (tests/standin/libftdi1.cpp, linked
// in place of the library) with the simulated pager behind its pins: a routine runs once against
// a recorder and once more with the sampled bits, and the second run must queue what the first
// did. A routine in which an input steers a line queues otherwise the second time; the batch
// then fails, and the port stays usable and closes with every line at rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/adapter_lines.h"
#include "ports/ftdi.h"

namespace {

namespace fs = std::filesystem;

// A routine of the drivers' kind: a clock pulse with the pager's status sampled in it. With
// `steered`, the pulse comes only when the status shows the supply, which the recorder answers
// as absent: the second run then drives a line the first did not.
struct Pulse {
  platform::FtdiPort* port;
  bool steered;
  std::uint8_t status = 0;
};

void pulse(void* context) {
  Pulse& p = *static_cast<Pulse*>(context);
  const std::uint8_t rest = adapter::rest_of(adapter::data_register);
  const std::uint8_t high = rest | adapter::clock.mask();
  p.status = p.port->in(adapter::status_register);
  if (p.steered && (p.status & adapter::power.mask()) == 0) return;
  p.port->wait_until(p.port->out(adapter::data_register, high) + 10000);
  p.port->wait_until(p.port->out(adapter::data_register, rest) + 10000);
}

class FtdiBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir);
    setenv("K40_FTDI_DEVICES", "K40A0001", 1);
    setenv("K40_STANDIN_PAGER", (dir / "pager.bin").c_str(), 1);
    setenv("K40_STANDIN_LOG", log.c_str(), 1);
    std::string error;
    port = platform::open_ftdi_port("ftdi", ftdi::default_wiring(), error);
    ASSERT_NE(port, nullptr) << error;
  }
  void TearDown() override { fs::remove_all(dir); }

  // The log's lines from the end, `n` of them, one string.
  std::string log_tail(int n) const {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string tail;
    for (std::size_t i = lines.size() > static_cast<std::size_t>(n) ? lines.size() - n : 0;
         i < lines.size(); ++i)
      tail += lines[i] + "\n";
    return tail;
  }
  std::string whole_log() const { return log_tail(1 << 20); }

  const fs::path dir = fs::temp_directory_path() / ("ftdi_batch_" + std::to_string(getpid()));
  const std::string log = (dir / "calls.log").string();
  std::unique_ptr<platform::FtdiPort> port;
};

TEST_F(FtdiBatch, ARoutineThatQueuesTheSameTwiceGetsTheSampledBits) {
  Pulse p{port.get(), false};
  port->batch(pulse, &p);
  EXPECT_NE(p.status & adapter::power.mask(), 0) << "the second run has the device's sample";
  EXPECT_FALSE(port->gone());
  port.reset();
  EXPECT_EQ(log_tail(2), "at rest\nclose K40A0001\n");
  EXPECT_EQ(whole_log().find("misuse"), std::string::npos) << whole_log();
}

TEST_F(FtdiBatch, ARoutineThatAnInputSteersFailsTheBatchAndTheLinesEndAtRest) {
  Pulse p{port.get(), true};
  EXPECT_THROW(port->batch(pulse, &p), std::logic_error);
  // The port is live again: a read is answered by the device, a batch of the right kind runs.
  EXPECT_NE(port->in(adapter::status_register) & adapter::power.mask(), 0);
  Pulse sound{port.get(), false};
  port->batch(pulse, &sound);
  EXPECT_FALSE(port->gone());
  port.reset();
  EXPECT_EQ(log_tail(2), "at rest\nclose K40A0001\n");
  EXPECT_EQ(whole_log().find("misuse"), std::string::npos) << whole_log();
}

}  // namespace
