// Host values after changes the host did not make itself: every road (state loads, program
// changes from either side, undo and redo, A/B slots) takes them from the plug-in again and tells
// the host with kParamValuesChanged on the main thread; a change inside processing is told at the
// plug-in's next idle tick. The host here takes none of the plug-in's edits, as a conformance
// host does, so only the renewal brings the values across.
#include "WrapFixture.h"

#include <functional>
#include <thread>

namespace {

using vst3host::MemoryStream;

constexpr ParamID kBypass = 0, kLevel = 2, kSlot = 4;
constexpr ParamID kNumParams = 5;

class WrapHostValues : public WrapTest {
protected:
    // A plug-in with two programs and two A/B slots chosen by parameter kSlot.
    void fresh()
    {
        WrapPlugOptions options;
        options.params.push_back(makeParam("AB", kCurveInteger, 0.0f, 1.0f, 0.0f));
        options.programs = 2;
        options.abSlots = 2;
        options.abParameter = kSlot;
        make(options);
        setup();
        handler.setEditAnswer(kNotImplemented);
    }

    // The host's own way: the values in a processing block and through setParamNormalized.
    void hostSets(const std::vector<std::pair<ParamID, double>>& values)
    {
        vst3host::ParameterChanges changes;
        for (const auto& [id, value] : values)
            changes.add(id, 0, value);
        run(32, nullptr, &changes);
        for (const auto& [id, value] : values)
            wrap->setParamNormalized(id, value);
    }

    std::vector<uint8_t> state()
    {
        MemoryStream stream;
        EXPECT_EQ(wrap->getState(&stream), kResultOk);
        return stream.bytes();
    }

    tresult load(const std::vector<uint8_t>& bytes)
    {
        MemoryStream stream(bytes);
        return wrap->setState(&stream);
    }

    void expectHostValuesFollowThePlugIn(const char* what)
    {
        for (ParamID i = 0; i < kNumParams; ++i) {
            const auto index = static_cast<VstInt32>(i);
            EXPECT_NEAR(wrap->getParamNormalized(i), plug->convertForHost(index, true, plug->getParameter(index)), 1e-6)
                << what << ", parameter " << i;
        }
    }
};

} // namespace

TEST_F(WrapHostValues, EveryRoadRenewsThemAndTellsTheHostOnTheMainThread)
{
    std::vector<uint8_t> preset, controllerPreset;
    struct Road {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> change;
        size_t restarts; // kParamValuesChanged, each from the main thread
        ParamID id;      // a host value the road changes ...
        double value;    // ... to this
    };
    const Road roads[] = {
        {"the host's own change needs no telling", [] {}, [&] { hostSets({{kLevel, 0.4}}); }, 0, kLevel, 0.4},
        {"a preset with Bypass on, loaded as a conformance host does",
         [&] {
             hostSets({{kBypass, 1.0}});
             preset = state();           // the component's state
             controllerPreset = state(); // the controller's: the same object
             hostSets({{kBypass, 0.0}});
         },
         [&] {
             ASSERT_EQ(load(preset), kResultOk);
             MemoryStream componentState(preset);
             EXPECT_EQ(wrap->setComponentState(&componentState), kResultOk);
             ASSERT_EQ(load(controllerPreset), kResultOk);
         },
         2, kBypass, 1.0},
        {"setState",
         [&] {
             plug->setParameter(kLevel, 0.75f);
             preset = state();
             hostSets({{kLevel, 0.2}});
         },
         [&] { ASSERT_EQ(load(preset), kResultOk); }, 1, kLevel, 0.75},
        {"setComponentState on its own: values only, the host reads them",
         [&] { plug->setParameter(kLevel, 0.6f); }, // the component's side, which the host did not see
         [&] {
             MemoryStream componentState(state());
             EXPECT_EQ(wrap->setComponentState(&componentState), kResultOk);
         },
         0, kLevel, 0.6},
        {"program change from the host", [&] { plug->getProgramRecord(1)->values[kLevel] = 0.9f; },
         [&] { wrap->setParamNormalized(VST3Wrap::kProgramId, 0.5); }, 1, kLevel, 0.9},
        {"program change from the plug-in", [&] { plug->getProgramRecord(1)->values[kLevel] = 0.9f; },
         [&] { plug->setProgram(1); }, 1, kLevel, 0.9},
        {"undo",
         [&] {
             handler.setEditAnswer(kResultOk); // the edits themselves reach the host
             plug->editParameter(kLevel, 0.3f);
             plug->editParameter(kLevel, 0.7f);
             handler.setEditAnswer(kNotImplemented);
         },
         [&] { plug->undo(); }, 1, kLevel, 0.3},
        {"redo",
         [&] {
             handler.setEditAnswer(kResultOk);
             plug->editParameter(kLevel, 0.3f);
             plug->editParameter(kLevel, 0.7f);
             plug->undo();
             handler.setEditAnswer(kNotImplemented);
         },
         [&] { plug->redo(); }, 1, kLevel, 0.7},
        {"A/B slot chosen by the plug-in", [&] { plug->getAbSlotRecord(1)->values[kLevel] = 0.8f; },
         [&] { plug->selectAbSlot(1); }, 1, kLevel, 0.8},
        {"A/B slot chosen in processing: told at the next idle tick",
         [&] { plug->getAbSlotRecord(1)->values[kLevel] = 0.8f; },
         [&] {
             std::thread audio([&] {
                 vst3host::ParameterChanges changes;
                 changes.add(kSlot, 0, 1.0);
                 run(32, nullptr, &changes);
             });
             audio.join();
             EXPECT_TRUE(handler.restarts().empty()) << "nothing is told from the audio thread";
             plug->idleTick();
             plug->idleTick(); // told once
         },
         1, kLevel, 0.8},
    };

    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        fresh();
        road.prepare();
        handler.clear();
        road.change();
        EXPECT_EQ(handler.restarts(), std::vector<int32>(road.restarts, kParamValuesChanged));
        for (std::thread::id thread : handler.restartThreads())
            EXPECT_EQ(thread, std::this_thread::get_id());
        EXPECT_NEAR(wrap->getParamNormalized(road.id), road.value, 1e-6);
        expectHostValuesFollowThePlugIn(road.what);
    }
}

// A state the host loads is not the user's edit: the plug-in applies its program (which, on its
// own, tells the host each value as an automated edit and the program change on 'prog'), but the
// host hears only the renewal at the end, so it records no automation and no undo step.
TEST_F(WrapHostValues, AStateLoadSendsTheHostNoEdits)
{
    fresh();
    handler.setEditAnswer(kResultOk);
    plug->setParameter(kLevel, 0.75f);
    const std::vector<uint8_t> preset = state();
    hostSets({{kLevel, 0.2}});
    handler.clear();
    ASSERT_EQ(load(preset), kResultOk);
    EXPECT_TRUE(handler.edits().empty()) << handler.edits().size() << " edits";
    EXPECT_EQ(handler.restarts(), std::vector<int32>{kParamValuesChanged});
    EXPECT_NEAR(wrap->getParamNormalized(kLevel), 0.75, 1e-6);

    // The same program applied by the plug-in itself still tells the host every value.
    handler.clear();
    plug->setProgram(0);
    EXPECT_FALSE(handler.edits().empty());
}

TEST_F(WrapHostValues, RefusedStatesRenewNothing)
{
    fresh();
    hostSets({{kLevel, 0.4}});
    handler.clear();
    EXPECT_EQ(load({}), kResultFalse);
    EXPECT_EQ(wrap->setComponentState(nullptr), kInvalidArgument);
    EXPECT_TRUE(handler.restarts().empty());
    EXPECT_NEAR(wrap->getParamNormalized(kLevel), 0.4, 1e-6);
}
