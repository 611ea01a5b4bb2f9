// The sound-device probe that answers "is there a sound card?" without loading an audio library:
// each way a device shows itself, on a fake /dev and runtime directory.

#include "host/audio/sound_device_probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using host::audio::SoundDevicePresent;
using host::audio::SoundProbeEnvironment;

struct ProbeCase {
  std::string name;
  SoundProbeEnvironment environment;  // runtimeDir "RUN" stands for the fake runtime directory
  std::vector<std::string> files;     // made under the fake root ("run/..." in the runtime dir)
  bool present;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class SoundDeviceProbe : public ::testing::TestWithParam<ProbeCase> {
 protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("sound-probe-" + GetParam().name);
    fs::remove_all(root);
    fs::create_directories(root / "run");
    for (const std::string& file : GetParam().files) {
      fs::create_directories((root / file).parent_path());
      std::ofstream(root / file).put('\n');
    }
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_P(SoundDeviceProbe, FindsADeviceOnlyWhereOneIs) {
  SoundProbeEnvironment environment = GetParam().environment;
  if (environment.runtimeDir == "RUN") environment.runtimeDir = (root / "run").string();
  EXPECT_EQ(SoundDevicePresent(environment, root), GetParam().present);
}

const SoundProbeEnvironment kNone{};
const SoundProbeEnvironment kRuntime{"", "", "", "RUN"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundDeviceProbe,
    ::testing::Values(
        ProbeCase{"Nothing", kRuntime, {}, false},
        ProbeCase{"OnlyACaptureDevice", kNone, {"dev/snd/pcmC0D0c", "dev/snd/controlC0"}, false},
        ProbeCase{"AlsaPlayback", kNone, {"dev/snd/controlC0", "dev/snd/pcmC0D0p"}, true},
        ProbeCase{"OssDsp", kNone, {"dev/dsp"}, true},
        ProbeCase{"PulseSocket", kRuntime, {"run/pulse/native"}, true},
        ProbeCase{"PipewireSocket", kRuntime, {"run/pipewire-0"}, true},
        ProbeCase{"NamedPipewireRemote", {"", "", "studio", "RUN"}, {"run/studio"}, true},
        ProbeCase{"NamedRemoteMissing", {"", "", "studio", "RUN"}, {"run/pipewire-0"}, false},
        ProbeCase{"PulseServerNamed", {"", "tcp:speakers", "", ""}, {}, true},
        ProbeCase{"DummyDriver", {"dummy", "", "", ""}, {}, true},
        ProbeCase{"DiskDriver", {"disk", "", "", ""}, {}, true},
        // A named driver still needs its device, as SDL would fail to open it without one.
        ProbeCase{"AlsaNamedNoDevice", {"alsa", "", "", ""}, {}, false},
        ProbeCase{"NoRuntimeDirectoryNoSockets", kNone, {"run/pulse/native"}, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& test) { return test.param.name; });

}  // namespace
