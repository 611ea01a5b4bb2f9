// The ten probes through the machine's interrupt services: what each sends, what answers it,
// and that the first answer wins.

#include "env/environment_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Call {
  uint8_t number;
  pc::Registers in;
};

// An environment made of answers: each service call (interrupt, AX on entry) may change the
// registers; every call is recorded with the registers it came with. A machine made with
// Options() answers through it.
class FakeEnvironment {
 public:
  using Answer = std::function<void(pc::Registers&)>;

  pc::MachineOptions Options() {
    pc::MachineOptions options;
    options.hooks.service = [this](uint8_t number, pc::Registers& r) {
      calls.push_back({number, r});
      for (const auto& [n, ax, answer] : answers_) {
        if (n == number && ax == r.AX) {
          answer(r);
          return true;
        }
      }
      return false;  // the virtual PC answers as plain DOS
    };
    return options;
  }
  void On(uint8_t number, uint16_t ax, Answer answer) { answers_.push_back({number, ax, answer}); }
  // From now on every call is answered as plain DOS.
  void Forget() { answers_.clear(); }

  std::vector<Call> calls;

 private:
  struct Entry {
    uint8_t number;
    uint16_t ax;
    Answer answer;
  };
  std::vector<Entry> answers_;
};

class EnvProbe : public ::testing::Test {
 protected:
  pc::VirtualClock clock;
  FakeEnvironment fake;
  pc::Machine machine{clock, fake.Options()};
  env::EnvironmentProbe probe{machine};

  env::EnvironmentCode Run() {
    probe.ProbeEnvironment();
    return probe.DetectedEnvironment;
  }
};

TEST_F(EnvProbe, PlainDosOnTheVirtualPcAnswersNothing) {
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(fake.calls.size(), 10u);  // every probe ran
}

TEST_F(EnvProbe, ProbesRunInOrderWithTheirInputRegisters) {
  Run();
  struct Expected {
    uint8_t number;
    uint16_t ax;
  };
  const std::vector<Expected> order = {
      {0x21, 0x2B01}, {0x15, 0x1022}, {0x21, 0x3000}, {0x2F, 0x1600}, {0x21, 0xF400},
      {0x2F, 0x4680}, {0x2F, 0x4B02}, {0x21, 0x3515}, {0x15, 0x0000}, {0x21, 0x3000}};
  ASSERT_EQ(fake.calls.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(fake.calls[i].number, order[i].number) << "probe " << i + 1;
    EXPECT_EQ(fake.calls[i].in.AX, order[i].ax) << "probe " << i + 1;
  }
  const pc::Registers& desqview = fake.calls[0].in;
  EXPECT_EQ(desqview.CX, 0x4445);
  EXPECT_EQ(desqview.DX, 0x5351);
  EXPECT_EQ(fake.calls[1].in.BX, 0x0000);
  const pc::Registers& switcher = fake.calls[6].in;
  EXPECT_EQ(switcher.BX, 0x0000);
  EXPECT_EQ(switcher.ES, 0x0000);
  EXPECT_EQ(switcher.DI, 0x0000);
  // Probe 9 loads only AX: DX goes in as the empty register block has it, never 0798h.
  EXPECT_NE(fake.calls[8].in.DX, 0x0798);
}

// One row per answer: the service that answers, how, and the code that results.
struct Row {
  std::string name;
  uint8_t number;
  uint16_t ax;
  FakeEnvironment::Answer answer;
  env::EnvironmentCode expected;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The parameter interface comes first: behind the fixture (and its machine's megabyte of memory)
// its offset would exceed what the sanitizer's type check accepts.
class EnvProbeRow : public ::testing::WithParamInterface<Row>, public EnvProbe {};

TEST_P(EnvProbeRow, GivesItsCode) {
  const Row& row = GetParam();
  fake.On(row.number, row.ax, row.answer);
  EXPECT_EQ(Run(), row.expected);
}

auto Set(uint16_t pc::Registers::*reg, uint16_t value) {
  return [reg, value](pc::Registers& r) { r.*reg = value; };
}
auto SetAl(uint8_t al) {
  return [al](pc::Registers& r) { r.SetAL(al); };
}

const Row kRows[] = {
    // 1: DESQview answers AL != FFh with its version in BX, at least 2.26 (021Ah).
    {"DesqviewVersion021A", 0x21, 0x2B01,
     [](pc::Registers& r) {
       r.SetAL(0x00);
       r.BX = 0x021A;
     },
     1},
    {"DesqviewVersionFFFF", 0x21, 0x2B01,
     [](pc::Registers& r) {
       r.SetAL(0x00);
       r.BX = 0xFFFF;
     },
     1},
    {"DesqviewVersion0219", 0x21, 0x2B01,
     [](pc::Registers& r) {
       r.SetAL(0x00);
       r.BX = 0x0219;
     },
     0},
    {"DesqviewAlFFIgnoresBx", 0x21, 0x2B01,
     [](pc::Registers& r) {
       r.SetAL(0xFF);
       r.BX = 0x0300;
     },
     0},
    // 2: any non-zero BX.
    {"TopViewBx0001", 0x15, 0x1022, Set(&pc::Registers::BX, 0x0001), 2},
    {"TopViewBx8000", 0x15, 0x1022, Set(&pc::Registers::BX, 0x8000), 2},
    // 3 and 10: only AL, the major version, counts.
    {"Os2Dos20", 0x21, 0x3000, Set(&pc::Registers::AX, 0x0014), 3},
    {"Os2Dos20Minor30", 0x21, 0x3000, Set(&pc::Registers::AX, 0x1E14), 3},
    {"Dos30", 0x21, 0x3000, Set(&pc::Registers::AX, 0x001E), 10},
    {"Dos30Minor20", 0x21, 0x3000, Set(&pc::Registers::AX, 0x141E), 10},
    {"Dos6MinorOf20", 0x21, 0x3000, Set(&pc::Registers::AX, 0x1406), 0},
    // 4: AL other than 00h, 01h, 80h, FFh.
    {"EnhancedWindows03", 0x2F, 0x1600, SetAl(0x03), 4},
    {"EnhancedWindows04", 0x2F, 0x1600, SetAl(0x04), 4},
    {"EnhancedWindows02", 0x2F, 0x1600, SetAl(0x02), 4},
    {"EnhancedWindows7F", 0x2F, 0x1600, SetAl(0x7F), 4},
    {"EnhancedWindows81", 0x2F, 0x1600, SetAl(0x81), 4},
    {"EnhancedWindows01", 0x2F, 0x1600, SetAl(0x01), 0},
    {"EnhancedWindows80", 0x2F, 0x1600, SetAl(0x80), 0},
    {"EnhancedWindowsFF", 0x2F, 0x1600, SetAl(0xFF), 0},
    // 5: AL 01h or 02h only.
    {"F4Al01", 0x21, 0xF400, SetAl(0x01), 5},
    {"F4Al02", 0x21, 0xF400, SetAl(0x02), 5},
    {"F4Al03", 0x21, 0xF400, SetAl(0x03), 0},
    {"F4AlFF", 0x21, 0xF400, SetAl(0xFF), 0},
    // 6: the whole of AX is 0000h.
    {"StandardWindows", 0x2F, 0x4680, Set(&pc::Registers::AX, 0x0000), 6},
    {"StandardWindowsAhSet", 0x2F, 0x4680, Set(&pc::Registers::AX, 0x0100), 0},
    {"StandardWindowsAlSet", 0x2F, 0x4680, Set(&pc::Registers::AX, 0x0001), 0},
    // 7: a non-null ES:DI and AX = 0000h, both.
    {"TaskSwitcherEsDi", 0x2F, 0x4B02,
     [](pc::Registers& r) {
       r.AX = 0;
       r.ES = 0x1234;
       r.DI = 0x0010;
     },
     7},
    {"TaskSwitcherDiOnly", 0x2F, 0x4B02,
     [](pc::Registers& r) {
       r.AX = 0;
       r.DI = 0x0001;
     },
     7},
    {"TaskSwitcherEsOnly", 0x2F, 0x4B02,
     [](pc::Registers& r) {
       r.AX = 0;
       r.ES = 0x0001;
     },
     7},
    {"TaskSwitcherAxOnly", 0x2F, 0x4B02, Set(&pc::Registers::AX, 0x0000), 0},
    {"TaskSwitcherEsDiWithAxSet", 0x2F, 0x4B02,
     [](pc::Registers& r) {
       r.AX = 0x0001;
       r.ES = 0x1234;
     },
     0},
    // 9: DX = 0798h after the call.
    {"Int15Signature", 0x15, 0x0000, Set(&pc::Registers::DX, 0x0798), 9},
    {"Int15OtherDx", 0x15, 0x0000, Set(&pc::Registers::DX, 0x0799), 0},
};

INSTANTIATE_TEST_SUITE_P(EveryRow, EnvProbeRow, ::testing::ValuesIn(kRows),
                         [](const auto& test) { return test.param.name; });

// Probe 8 reads memory before the INT 15h handler that INT 21h AH=35h reports.
class EnvProbeMarker : public EnvProbe {
 protected:
  void PointInt15At(uint16_t segment, uint16_t offset) {
    fake.On(0x21, 0x3515, [segment, offset](pc::Registers& r) {
      r.ES = segment;
      r.BX = offset;
    });
  }
  void Write(pc::Linear at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      machine.Mem().Write8(at + static_cast<pc::Linear>(i), static_cast<uint8_t>(text[i]));
    }
  }
};

TEST_F(EnvProbeMarker, FiveBytesBeforeTheHandler) {
  PointInt15At(0x2000, 0x0100);
  Write(0x20100 - 5, "MDOS+");
  EXPECT_EQ(Run(), 8);
}

TEST_F(EnvProbeMarker, OffsetBelowFiveReachesIntoThePrecedingParagraph) {
  PointInt15At(0x2001, 0x0002);  // entry at 20012h: the marker starts at 2000Dh
  Write(0x2000D, "MDOS+");
  EXPECT_EQ(Run(), 8);
}

TEST_F(EnvProbeMarker, OnlyTheLinearAddressCounts) {
  // 2000:0002 and 1FFF:0012 are the same entry point, 20002h; the marker lies at 1FFFDh.
  Write(0x1FFFD, "MDOS+");
  PointInt15At(0x2000, 0x0002);
  EXPECT_EQ(Run(), 8);
}

TEST_F(EnvProbeMarker, AnotherSpellingOfTheSameEntryPoint) {
  Write(0x1FFFD, "MDOS+");
  PointInt15At(0x1FFF, 0x0012);
  EXPECT_EQ(Run(), 8);
}

TEST_F(EnvProbeMarker, ANullVectorWrapsToTheTopOfMemory) {
  Write(0xFFFFB, "MDOS+");
  PointInt15At(0x0000, 0x0000);
  EXPECT_EQ(Run(), 8);
}

TEST_F(EnvProbeMarker, ComparedCaseSensitively) {
  PointInt15At(0x2000, 0x0100);
  Write(0x20100 - 5, "mdos+");
  EXPECT_EQ(Run(), 0);
}

TEST_F(EnvProbeMarker, MarkerOneByteOffIsNotFound) {
  PointInt15At(0x2000, 0x0100);
  Write(0x20100 - 6, "MDOS+");
  EXPECT_EQ(Run(), 0);
}

TEST_F(EnvProbeMarker, TheBiosVectorHasNoMarker) {
  // No answer injected: the virtual PC's own vector F000:F859.
  Write(pc::ToLinear(pc::kBiosSegment, pc::kInt15Offset) - 6, "MDOS+");
  EXPECT_EQ(Run(), 0);
  Write(pc::ToLinear(pc::kBiosSegment, pc::kInt15Offset) - 5, "MDOS+");
  EXPECT_EQ(Run(), 8);
}

// When several would answer, the lowest number wins and later probes are not run.
TEST_F(EnvProbe, DesqviewWinsOverTopViewAndLaterProbesDoNotRun) {
  fake.On(0x21, 0x2B01, [](pc::Registers& r) {
    r.SetAL(0);
    r.BX = 0x021A;
  });
  fake.On(0x15, 0x1022, Set(&pc::Registers::BX, 0x0001));
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(EnvProbe, OldDesqviewFallsThroughToTopView) {
  fake.On(0x21, 0x2B01, [](pc::Registers& r) {
    r.SetAL(0);
    r.BX = 0x0219;
  });
  fake.On(0x15, 0x1022, Set(&pc::Registers::BX, 0x0219));
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(fake.calls.size(), 2u);
}

TEST_F(EnvProbe, Dos20WinsOverEveryLaterProbe) {
  fake.On(0x21, 0x3000, Set(&pc::Registers::AX, 0x0014));
  fake.On(0x2F, 0x1600, SetAl(0x03));
  fake.On(0x2F, 0x4680, Set(&pc::Registers::AX, 0));
  fake.On(0x15, 0x0000, Set(&pc::Registers::DX, 0x0798));
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(fake.calls.size(), 3u);
}

TEST_F(EnvProbe, WindowsAnswer80hOr01hFallsThroughToProbe5) {
  for (uint8_t al : {uint8_t{0x80}, uint8_t{0x01}}) {
    pc::VirtualClock c;
    FakeEnvironment f;
    pc::Machine m(c, f.Options());
    f.On(0x2F, 0x1600, SetAl(al));
    f.On(0x21, 0xF400, SetAl(0x02));
    env::EnvironmentProbe p(m);
    p.ProbeEnvironment();
    EXPECT_EQ(p.DetectedEnvironment, 5) << "AL " << int{al};
  }
}

TEST_F(EnvProbe, Probe5Answer03hFallsThroughToProbe6) {
  fake.On(0x21, 0xF400, SetAl(0x03));
  fake.On(0x2F, 0x4680, Set(&pc::Registers::AX, 0));
  EXPECT_EQ(Run(), 6);
}

TEST_F(EnvProbe, TaskSwitcherWithNullEntryFallsThroughToProbe8) {
  fake.On(0x2F, 0x4B02, Set(&pc::Registers::AX, 0));
  fake.On(0x21, 0x3515, [](pc::Registers& r) {
    r.ES = 0x3000;
    r.BX = 0x0040;
  });
  const std::string marker = "MDOS+";
  for (size_t i = 0; i < marker.size(); ++i) {
    machine.Mem().Write8(0x30040 - 5 + static_cast<pc::Linear>(i), static_cast<uint8_t>(marker[i]));
  }
  EXPECT_EQ(Run(), 8);
}

TEST_F(EnvProbe, Probe9BeforeDos30) {
  fake.On(0x15, 0x0000, Set(&pc::Registers::DX, 0x0798));
  fake.On(0x21, 0x3000, Set(&pc::Registers::AX, 0x001E));
  EXPECT_EQ(Run(), 9);
}

TEST_F(EnvProbe, CodesAsStartUpReadsThem) {
  using env::EnvironmentKind;
  const EnvironmentKind expected[] = {
      EnvironmentKind::PlainDos,     EnvironmentKind::Multitasking, EnvironmentKind::Multitasking,
      EnvironmentKind::Multitasking, EnvironmentKind::Windows,      EnvironmentKind::Multitasking,
      EnvironmentKind::Windows,      EnvironmentKind::PlainDos,     EnvironmentKind::Multitasking,
      EnvironmentKind::Multitasking, EnvironmentKind::Windows};
  for (int code = 0; code <= 10; ++code) {
    EXPECT_EQ(env::KindOf(static_cast<env::EnvironmentCode>(code)), expected[code]) << code;
  }
}

TEST_F(EnvProbe, ProbingAgainStartsFromNothing) {
  fake.On(0x15, 0x1022, Set(&pc::Registers::BX, 1));
  EXPECT_EQ(Run(), 2);
  fake.Forget();
  EXPECT_EQ(Run(), 0);
}

}  // namespace
