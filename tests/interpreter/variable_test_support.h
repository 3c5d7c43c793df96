// A store over small databases, four common events, a current map and a few
// characters, with every report recorded.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/variable_store.h"

namespace narv::test {

struct FakeCharacter {
  int32_t halfX = 0, halfY = 0, height = 0, shadow = 0, direction = 2, offsetX = 0, offsetY = 0;
  bool hasShadow = true, diagonals = false;
  std::string chip;
};

class FakeCharacters : public VariableCharacters {
 public:
  std::map<std::pair<bool, int32_t>, FakeCharacter> all;
  std::vector<int32_t> refreshed;
  std::map<int32_t, int32_t> partyShadows;
  bool Exists(bool party, int32_t id) const override { return all.count({party, id}) > 0; }
  int32_t Get(bool party, int32_t id, CharacterAttr a) const override;
  void Set(bool party, int32_t id, CharacterAttr a, int32_t v) override;
  bool HasShadow(bool party, int32_t id) const override { return all.at({party, id}).hasShadow; }
  bool HasDiagonals(bool party, int32_t id) const override { return all.at({party, id}).diagonals; }
  void MoveByPixels(bool party, int32_t id, int32_t dx, int32_t dy) override {
    all[{party, id}].offsetX += dx;
    all[{party, id}].offsetY += dy;
  }
  void RefreshPage(int32_t eventId) override { refreshed.push_back(eventId); }
  std::string Chip(bool party, int32_t id) const override { return all.at({party, id}).chip; }
  void SetChip(bool party, int32_t id, const std::string& f) override { all[{party, id}].chip = f; }
  void SetPartyShadowRecord(int32_t member, int32_t value) override { partyShadows[member] = value; }
};

struct SeenReport {
  std::string message, location, detail;
  std::string All() const { return message + "|" + location + "|" + detail; }
};

class VariableTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The system database: 30 types, type 14 (the normal variables) with 100
  // rows, type 16 (spare set 2) with 5, type 3 an int and a string field.
  // The user database type 2 and the variable database type 3: an int
  // field (default 5) and a string field, 3 and 10 rows.
  static void BuildDatabases();

  // Map currentMap_; draws from draws_ while it lasts, else seed_ (mode 2
  // sets it). A test that needs more derives its own.
  class Services : public VariableServices {
   public:
    explicit Services(VariableTest& test) : test_(test) {}
    int32_t CurrentMapId() override { return test_.currentMap_; }
    std::optional<int32_t> Random(int32_t mode, int32_t value) override;

   private:
    VariableTest& test_;
  };
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(VariableTest& test) : test_(test) {}
    void Report(bool, std::string m, std::string l, std::string d) override {
      test_.reports_.push_back({std::move(m), std::move(l), std::move(d)});
    }
    bool GateOpen() override { return true; }

   private:
    VariableTest& test_;
  };

  std::vector<SeenReport> reports_;
  int32_t currentMap_ = 5;
  std::vector<int32_t> draws_;
  int32_t seed_ = 0;
  FakeCharacters characters_;
  Services services_{*this};
  KeptReports reporter_{*this};
};

}  // namespace narv::test
