/*
 * Checks the order and lifetime of a button's click listeners, both the authored ones, which name
 * a target and a method, and those added in code. The fixture puts a handler and a button on one
 * object and authors a single call to the handler. Listeners of both kinds write to one shared
 * journal, so comparing the journal after a click shows who ran and in what order.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui_widgets.h"
#include "support/test_world.h"

namespace game {
namespace {

// Answers the authored method "Note" by writing its argument into a journal.
class Handler : public Behaviour {
 public:
  // Returning false tells the caller that the name is unknown here; the test with the authored
  // method "Missing" relies on it.
  bool InvokeMethod(std::string_view method, const std::string& argument) override {
    if (method != "Note") return false;
    journal->push_back(argument);
    return true;
  }
  // Not owned, and it must be set before "Note" is invoked, since it is used without a null check.
  // A copied handler writes to the same journal as its original.
  std::vector<std::string>* journal = nullptr;
};

class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() {
    GameObject& o = tw.world.CreateGameObject("Button");
    handler = &o.AddComponent<Handler>();
    handler->journal = &journal;
    button = &o.AddComponent<Button>();
    button->onClick.authored.push_back({handler, "Note", "authored"});
  }
  test::TestWorld tw;
  std::vector<std::string> journal;
  Handler* handler;
  Button* button;
};

TEST_F(ButtonTest, ClickRunsAuthoredListenersFirstAndRemoveAllKeepsThem) {
  button->onClick.AddListener([&] { journal.push_back("code 1"); });
  button->onClick.AddListener([&] { journal.push_back("code 2"); });
  button->Click();
  EXPECT_EQ(journal, (std::vector<std::string>{"authored", "code 1", "code 2"}));

  journal.clear();
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener([&] { journal.push_back("code 3"); });
  button->Click();
  EXPECT_EQ(journal, (std::vector<std::string>{"authored", "code 3"}));
}

TEST_F(ButtonTest, AListenerThatRemovesListenersTakesEffectFromTheNextClick) {
  button->onClick.AddListener([&] {
    journal.push_back("once");
    button->onClick.RemoveAllListeners();
  });
  button->onClick.AddListener([&] { journal.push_back("after"); });
  button->Click();
  button->Click();
  // The first click still runs "after", although "once" has just removed it; the second click
  // finds the authored listener alone.
  EXPECT_EQ(journal, (std::vector<std::string>{"authored", "once", "after", "authored"}));
}

TEST_F(ButtonTest, ACopiedButtonKeepsOnlyTheAuthoredListeners) {
  button->onClick.AddListener([&] { journal.push_back("code"); });
  GameObject& copy = tw.world.Instantiate(button->gameObject());
  copy.GetComponent<Button>()->Click();
  EXPECT_EQ(journal, std::vector<std::string>{"authored"});  // the copy's target is the copied handler
  EXPECT_EQ(copy.GetComponent<Button>()->onClick.authored[0].target.get(), copy.GetComponent<Handler>());
}

TEST_F(ButtonTest, AnUnknownAuthoredMethodIsLoggedAndTheRestStillRun) {
  // The bad entry goes to the front, so the journal shows that its failure does not stop the
  // listeners behind it.
  button->onClick.authored.insert(button->onClick.authored.begin(), {handler, "Missing", ""});
  button->onClick.AddListener([&] { journal.push_back("code"); });
  button->Click();
  EXPECT_EQ(journal, (std::vector<std::string>{"authored", "code"}));
  EXPECT_EQ(tw.log.Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace game
