/*
 * Turns raw team nodes into ranked rows and checks the cells, report text and CSV made from them.
 * Each test builds its nodes in memory and passes them through TeamTable::parse, so no engine or
 * database takes part. Cells are compared by column index, so the column order matters here.
 */
#include <gtest/gtest.h>

#include "operator/TeamTable.h"

namespace horror::test {
namespace {
using json = nlohmann::json;

// The fixed lives and scene reappear in the expected CSV row. A finish time or a position fix is
// left for the test to add.
json team(const std::string& name, int stage, int score, std::int64_t start, std::int64_t updated) {
  return {{"name", name}, {"stage", stage}, {"score", score}, {"lives", 3}, {"scene", "00.GPS"},
          {"start", start}, {"updated", updated}, {"order", "1,2,3,4,5"}};
}

TEST(TeamTable, RanksByScoreThenTimeAndSkipsMalformedNodes) {
  // Teams a and b tie at 700, so only their finish times can put b first.
  json teams = {{"a", team("느린 팀", 5, 700, 0, 0)},
                {"b", team("빠른 팀", 5, 700, 0, 0)},
                {"c", team("<script>x</script>", 2, 200, 0, 90000)},
                {"bad1", "just text"},
                {"bad2", team("단계 6", 6, 0, 0, 0)},
                {"bad3", {{"name", 7}}}};
  teams["a"]["finish"] = 600000;  // 10 minutes
  teams["b"]["finish"] = 300000;  // 5 minutes
  teams["c"]["fix"] = {{"lat", 37.1}, {"lon", 127.1}, {"accuracy", 4.5}, {"time", 1}};
  auto t = TeamTable::parse(teams);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].id, "b");
  EXPECT_EQ(t.rows[1].id, "a");
  EXPECT_EQ(t.rows[2].id, "c");
  EXPECT_EQ(t.skipped, (std::vector<std::string>{"bad1", "bad2", "bad3"}));
  auto cells = TeamTable::cells(t.rows[2]);
  ASSERT_EQ(cells.size(), TeamTable::columns().size());
  EXPECT_EQ(cells[0], "3");
  EXPECT_EQ(cells[1], "<script>x</script>");
  EXPECT_EQ(cells[3], "2/5");
  EXPECT_EQ(cells[7], "±5 m");
  // With no finish set, 90000 ms from start to updated gives 90 seconds.
  EXPECT_EQ(cells[9], "1분 30초");  // still under way: to the last report
  EXPECT_EQ(TeamTable::cells(t.rows[0])[7], "위치 없음");
  EXPECT_NE(t.text().find("skipped 3 malformed team node(s): bad1 bad2 bad3"), std::string::npos);
}

TEST(TeamTable, CsvQuotesWhatWouldBreakAField) {
  auto t = TeamTable::parse({{"x", team("a,\"b\"", 0, 0, 0, 0)}});
  auto csv = t.csv();
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "순위,팀,ID,단계,점수,하트,마지막 수신,정확도,장면,걸린 시간");
  // The name a,"b" is wrapped in quotes and its inner quotes are doubled; an updated time of 0
  // shows as "-".
  EXPECT_NE(csv.find("1,\"a,\"\"b\"\"\",x,0/5,0,3,-,위치 없음,00.GPS,0분 00초\r\n"), std::string::npos) << csv;
  EXPECT_TRUE(TeamTable::parse(json("not a node")).rows.empty());
}

// A team's name is the team's own text: a cell a spreadsheet would run as a formula
// starts with an apostrophe; a score below zero and a lone "-" stay as they are.
TEST(TeamTable, CsvCellsASpreadsheetWouldRunAreInert) {
  const struct {
    std::string name, cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+1+1", "'+1+1"},
      {"-1+cmd", "'-1+cmd"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1"},
      {"-", "-"},
      {"유령 = 팀", "유령 = 팀"},
  };
  for (const auto& c : cases) {
    auto csv = TeamTable::parse({{"x", team(c.name, 1, -20, 0, 0)}}).csv();
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    // Cutting at the ID column keeps names that contain commas whole.
    EXPECT_EQ(row.substr(0, row.find(",x,")), "1," + c.cell) << c.name;
    EXPECT_NE(row.find(",x,1/5,-20,"), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace horror::test
