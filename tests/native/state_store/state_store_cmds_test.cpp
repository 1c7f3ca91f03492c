// The page commands: answers, refusals passed through, and the task-failure texts.
#include "state_store/state_store_cmds.h"

#include "state_store/state_files.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

TEST(AppendErrorDetail, JoinsWithAFullWidthColonUnlessOneEnds) {
  EXPECT_EQ(append_error_detail("保存设置任务中断", "boom"), "保存设置任务中断：boom");
  EXPECT_EQ(append_error_detail("failed: ", "boom"), "failed: boom");
  EXPECT_EQ(append_error_detail("失败：", "boom"), "失败：boom");
}

class StateCommands : public StoreTest {};

TEST_F(StateCommands, LoadsAnswerNullOnAFreshInstallAndTheSavedTextAfterASave) {
  using Load = CommandOutcome (*)(const StateStore&);
  using Save = CommandOutcome (*)(const StateStore&, const std::string&);
  struct Row {
    const char* name;
    Load load;
    Save save;
    std::string payload;
  };
  const std::vector<Row> rows = {
      {"settings", load_user_settings, save_user_settings, R"({"petScale":1.2, "updatedAt":5})"},
      {"shop", load_shop_state, save_shop_state, fixture("shop_progressed.json")},
      {"fishing", load_fishing_state, save_fishing_state, fixture("fishing_progressed.json")},
      {"restaurant", load_restaurant_state, save_restaurant_state, R"({"totalDishesServed":3})"},
      {"rhythm", load_rhythm_state, save_rhythm_state, R"({"totalPlays":1})"},
      {"notes", load_notes_state, save_notes_state, fixture("notes_rev7.json")},
      {"activity", load_activity_state, save_activity_state, R"({"revision":1,"days":[]})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandOutcome before = row.load(store());
    ASSERT_TRUE(before.is_ok());
    EXPECT_TRUE(before.value().is_null());
    const CommandOutcome saved = row.save(store(), row.payload);
    ASSERT_TRUE(saved.is_ok()) << saved.error_text();
    EXPECT_TRUE(saved.value().is_null());
    const CommandOutcome after = row.load(store());
    ASSERT_TRUE(after.is_ok());
    EXPECT_EQ(after.value(), nlohmann::json(row.payload));  // the text itself, as a JSON string
  }
}

TEST_F(StateCommands, SavesAnswerTheStoresRefusals) {
  write_text(app(state_file::kNotes), fixture("notes_rev7.json"));
  const auto before = snapshot(home_.path());
  const CommandOutcome stale = save_notes_state(store(), R"({"revision":5,"notes":[]})");
  ASSERT_FALSE(stale.is_ok());
  EXPECT_EQ(stale.error_text(), "refusing stale notes overwrite (incoming revision 5 < existing 7)");
  const CommandOutcome large = save_shop_state(store(), std::string(262'145, ' '));
  ASSERT_FALSE(large.is_ok());
  EXPECT_EQ(large.error_text(), "payload exceeds maximum allowed size");
  EXPECT_EQ(snapshot(home_.path()), before);
}

TEST_F(StateCommands, ExportAnswersThePath) {
  const CommandOutcome done = export_user_backup(store(), R"({"config":{}})");
  ASSERT_TRUE(done.is_ok());
  EXPECT_EQ(done.value(), (home_.path() / "Downloads" / "Pawvella-Backup-20250301-070509.json").string());
  const CommandOutcome refused = export_user_backup(store(), "[]");
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.error_text(), "备份数据必须为 JSON 对象");
}

TEST_F(StateCommands, AFailedTaskAnswersTheCommandsText) {
  files_.throw_on_use(true);
  const auto load = [this](CommandOutcome (*body)(const StateStore&)) {
    return [this, body] { return body(store()); };
  };
  const auto save = [this](CommandOutcome (*body)(const StateStore&, const std::string&)) {
    return [this, body] { return body(store(), "{}"); };
  };
  const std::vector<std::pair<std::function<CommandOutcome()>, std::string>> rows = {
      {load(load_user_settings), "读取设置任务中断"},        {save(save_user_settings), "保存设置任务中断"},
      {load(load_shop_state), "读取商店状态任务中断"},       {save(save_shop_state), "保存商店状态任务中断"},
      {load(load_fishing_state), "读取钓鱼状态任务中断"},    {save(save_fishing_state), "保存钓鱼状态任务中断"},
      {load(load_restaurant_state), "读取小馆状态任务中断"}, {save(save_restaurant_state), "保存小馆状态任务中断"},
      {load(load_rhythm_state), "读取音游状态任务中断"},     {save(save_rhythm_state), "保存音游状态任务中断"},
      {load(load_notes_state), "读取便签状态任务中断"},      {save(save_notes_state), "保存便签状态任务中断"},
      {load(load_activity_state), "读取活动记录任务中断"},   {save(save_activity_state), "保存活动记录任务中断"},
      {save(export_user_backup), "导出备份任务中断"},
  };
  for (const auto& [call, text] : rows) {
    SCOPED_TRACE(text);
    const CommandOutcome answer = call();
    ASSERT_FALSE(answer.is_ok());
    EXPECT_EQ(answer.error_text(), text + "：disk on fire");
  }
}

}  // namespace
}  // namespace pawvella::testing
