/*
 * Runs tasks of one conversation through its gate and checks that they go one after another in
 * call order, while another conversation's gate lets its task through at once. The first task is
 * held open by a completer and then throws; the shared order vector records what ran when.
 */
#include "application/e2e/service/e2e_conv_gate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/async/async.h"

namespace vantrel {
namespace {

using platform::Task;

TEST(E2eConvGate, OneConversationRunsInCallOrderAndFailuresStayWithTheirCaller) {
  std::vector<std::string> order;
  platform::Completer<void> hold;
  auto first = [&]() -> Task<int> {
    co_await hold.task();
    order.push_back("decrypt1");
    throw std::runtime_error("first failed");
  };
  auto second = [&]() -> Task<int> {
    order.push_back("decrypt2");
    co_return 2;
  };
  auto third = [&]() -> Task<int> {
    order.push_back("envelope");
    co_return 3;
  };
  auto& gate = e2eConvGateFor("gate-a");
  auto t1 = gate.run(first);
  auto t2 = gate.run(second);
  auto t3 = gate.run(third);
  // Another conversation does not wait.
  auto other = [&]() -> Task<int> {
    order.push_back("other");
    co_return 9;
  };
  EXPECT_EQ(platform::blockOn(e2eConvGateFor("gate-b").run(other)), 9);
  EXPECT_EQ(order, std::vector<std::string>{"other"});
  // t1 can't get past its wait before this call, so "other" was alone in the list. Its exception
  // reaches whoever awaits t1, and the two behind it still return 2 and 3.
  hold.complete();
  EXPECT_THROW(platform::blockOn(std::move(t1)), std::runtime_error);
  EXPECT_EQ(platform::blockOn(std::move(t2)), 2);
  EXPECT_EQ(platform::blockOn(std::move(t3)), 3);
  EXPECT_EQ(order, (std::vector<std::string>{"other", "decrypt1", "decrypt2", "envelope"}));
  EXPECT_EQ(&e2eConvGateFor("gate-a"), &gate);
}

}  // namespace
}  // namespace vantrel
