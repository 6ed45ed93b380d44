#pragma once

#include "formats/level/Intro.h"
#include "script/Callables.h"
#include "script/FlatMap.h"
#include "script/GraphSet.h"
#include "script/NativeState.h"
#include "script/Object.h"
#include "script/PositionMarks.h"
#include "script/TickInput.h"
#include "script/UidIndex.h"
#include "script/UnitRef.h"
#include "script/vm/Machine.h"
#include "script/vm/Program.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz::script {

struct SavedRuntimeSection;

/// The world's script side: one Object per scripted placed object of the
/// loaded units, the player and unit scripts, the machines that run their
/// handlers, animation graphs, and the bookkeeping that keeps the objects in
/// step with the loaded units. One per World; game thread only, no locks.
///
/// Objects are stored by value and addressed by uid: every caller looks an
/// object up again (findObject) after any call that may create, remove or
/// reorder objects, since handlers run synchronously inside these calls.
class Runtime {
    friend struct Natives;

public:
    /// One record of the event log.
    struct EventRecord {
        uint8_t kind = 0;
        uint32_t a = 0;
        uint32_t b = 0;
        uint64_t tick = 0;
        friend bool operator==(const EventRecord&, const EventRecord&) = default;
    };
    /// A machine that runs without an object of its own (unit scripts, the
    /// player's and global instances, queued starts, restored machines).
    struct UidMachine {
        int32_t uid = 0;
        std::shared_ptr<vm::Machine> machine;
    };
    /// A saved machine waiting for its instance.
    struct SavedMachine {
        int32_t uid = 0;
        nlohmann::json state;
    };
    /// The event a starting unit script receives while armed.
    struct UnitEvent {
        uint32_t first = 0;
        uint32_t second = 0;
        bool twoValues = false;
        bool armed = false;
    };
    /// A switch's or door's animation set, built once per model name.
    struct AnimSet {
        std::shared_ptr<const scene::Skeleton> skeleton;
        std::shared_ptr<const std::vector<anim::Clip>> clips;
        std::shared_ptr<const std::vector<std::string>> clipNames;
        float resetDelay = -1.0f;
        uint32_t useAnimation = 0;
        float useDistance = 0.0f;
    };
    /// What a save restore leaves for objects that do not exist yet. Filled
    /// by Runtime::restore; consumed as objects are made. In the saved
    /// state's terms: savedGlobals is the pending aux records, restoreUids
    /// the live uid set, savedObjects the pending live records,
    /// pendingStates the retained state, savedMachines the pending threads
    /// and restoreOrder the object order.
    struct SavedState {
        /// {program name, class id} to the saved global instance:
        /// [uid, [[slot, value]...], strings, properties].
        std::map<std::pair<std::string, int32_t>, nlohmann::json> savedGlobals;
        std::set<int32_t> restoreUids;               ///< uids whose saved runtime state waits
        std::map<int32_t, nlohmann::json> savedObjects; ///< their saved machine and extras
        nlohmann::json pendingStates = nlohmann::json::object(); ///< object states by decimal uid
        std::vector<SavedMachine> savedMachines;     ///< machines waiting for their instance
        std::vector<int32_t> restoreOrder;           ///< the object order of the save, until the next tick
    };
    /// A handler start queued for the next tick.
    struct PendingStart {
        int32_t uid = 0;
        int16_t handler = 0;
    };
    /// One line segment of the trigger debug view.
    struct DebugLine {
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        uint32_t colour = 0; ///< RGBA8 as the frame's line segments: red in the lowest byte
    };

    /// Nested handler runs (natives, queued starts) are cut at this depth.
    static constexpr int kMaxNestedRuns = 64;
    /// Uid of the player script's class.
    static constexpr int32_t kPlayerClass = 205;

    Runtime() = default;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- Objects and units ---
    /// The first object with `uid`, null when none. The object is marked
    /// for the next step of the tick's per-object work: whoever holds it may
    /// give it some (a machine, a start, a path set playing).
    Object* findObject(int uid);
    const Object* findObject(int uid) const;
    /// The instance of a uid: the first object's (which may be empty), else the
    /// player's, else the first global instance with that uid.
    std::shared_ptr<vm::Instance> instanceOf(int uid) const;
    /// Moves the object to `unit`, keeping its away entry in step.
    void setObjectUnit(Object& object, const std::string& unit);
    /// The World's move: nothing unless the uid has an object in another unit
    /// and `unit` is active.
    void moveObjectToUnit(int uid, const std::string& unit);
    /// A unit by name with its section file and level record: an active
    /// unit's own, else a one-entry cache of the last unit read, else read
    /// from the archive through the installed `Callables::unitFile`; no
    /// `drm` when the archive does not hold it or nothing is installed.
    /// Throws what reading it throws.
    UnitRef loadUnitFile(const std::string& name);

    // --- Player script, unit scripts, unit synchronisation ---
    void loadPlayerScript(const vrx::BigfileSet* archive);
    void syncUnits(const std::vector<UnitRef>& units);
    void loadUnitObjects(const UnitRef& unit);
    void runUnitScript(const std::string& unit);

    // --- Object creation and import ---
    void createObject(const UnitRef& unit, const std::shared_ptr<vm::Program>& program, const formats::Intro& intro,
                      bool fire);
    bool importObject(int uid, const AwayEntry& request);
    std::vector<int> importObjectsNamed(const std::string& name, const std::string& sourceUnit, const UnitRef& current);

    // --- Handlers and events ---
    std::shared_ptr<vm::Machine> makeMachine(int uid);
    void startHandler(int uid, int handler, std::span<const vm::Value> args);
    void sendEvent(int uid, const char* className, unsigned event, std::span<const vm::Value> args);
    void fireObjectEvent(unsigned kind, Object& object, bool log);
    bool startGrappleHandler(int uid);
    bool hasInstanceHandler(int uid);
    void reportHandlerFault(int uid, const std::string& name, const std::string& message);
    void finishRun(const std::shared_ptr<vm::Machine>& machine);
    /// The part of finishRun that needs no machine: the member-change
    /// handlers waiting to run.
    void drainMemberChanges();
    std::shared_ptr<vm::Instance> globalInstance(const std::shared_ptr<const vm::Program>& program, unsigned classId);
    /// The native dispatcher of every machine (`callerUid`: the uid the machine
    /// runs for): answers the call from the runtime's own state or through an
    /// installed callable. False makes the machine fail with
    /// "native <class> fn <method>"; true with `context.block` set makes the
    /// call wait and repeat when the machine next runs.
    bool callNative(int callerUid, vm::NativeContext& context);
    /// The integer an argument or self stands for: a Number's number, an
    /// Object's uid, a FieldRef's current field, else its default word, else 0.
    int32_t memberValue(const vm::Value& value) const;
    /// Element `k` of a value: for a FieldRef the field at slot + 4k, falling
    /// back to the default `value` (k = 0) or `extra` (k > 0); for other kinds
    /// element 0 is memberValue and no other exists. `found` tells whether a
    /// field or default was there.
    int32_t memberValue(const vm::Value& value, unsigned k, bool& found) const;
    /// For a FieldRef: (index of the owning object's unit in the unit-name
    /// table) << 16 | (the field's value & 0xffff), 0xffffffff when the
    /// instance, its program, the value or the object is missing; for other
    /// kinds the value's number.
    uint32_t unitQualifiedId(const vm::Value& value);
    /// A script field changed: queues a notification of `handler` (5, 6, 7)
    /// unless {uid, slot} is being notified; false when it was not queued.
    bool queueMemberChange(int uid, int slot, int16_t handler, int value);

    // --- Animation graphs ---
    std::shared_ptr<const GraphSet> loadGraphSet(const std::string& model, bool graphOnly);
    std::shared_ptr<const GraphSet> flaggedGraphSet(const std::string& model);
    void enterGraphState(int uid, int state);
    /// Damage `amount` of `damageType` to the object's anim graph: added to
    /// its pending amount, which the next script step folds into the
    /// accumulated damage and the amount-chosen transitions (the graph
    /// records carry no damage-type lists, so every type counts). Nothing
    /// for an object without an active graph.
    void damageObject(int uid, int damageType, float amount);
    void startGraphTransition(int uid, int transition);
    void takeGraphTransition(int uid, unsigned mask, float time);
    void advanceGraph(int uid);

    // --- The tick, triggers, sensors and range watches ---
    /// One world tick of the scripts; the World writes the tick length first.
    void tick(const TickInput& input);
    /// The objects' own trigger volumes and planes against the tracked objects.
    void updateObjectTriggers();
    /// The player sensors against the player's position (not raised).
    void updatePlayerSensors(glm::vec3 playerPosition);
    /// A jointed object's joint value was applied: stores it and sends the
    /// range events of its watched ranges.
    void updateRangeWatches(int uid, float value);
    /// The outlines of every trigger shape for the debug view.
    std::vector<DebugLine> triggerDebugLines() const;

    // --- Poses and queries ---
    /// The object's world-space bone matrices, or a single world matrix;
    /// absent when it is drawn without a pose.
    std::optional<std::vector<glm::mat4>> objectBoneMatrices(const Object& object) const;
    /// Matrix `segment` of objectBoneMatrices (a negative segment, or one
    /// past the end, takes the last); absent when that is absent or empty.
    /// A held pose gives it without the other matrices.
    std::optional<glm::mat4> objectBoneMatrix(const Object& object, int32_t segment) const;
    /// The ObjectBase flags of a model's file, 0 when it cannot be had; cached.
    uint32_t modelBaseFlags(const std::string& model);
    /// The help hint the scripts select ("hint_" and two characters), or "".
    std::string currentHintName() const;

    // --- Ordering, pending machines and saves ---
    void sortObjects();
    void restorePendingMachines();
    /// The script runtime state (save/RuntimeSave.cpp): the retained state
    /// with the live objects' states, "gameValues", "graphSeed", "audio",
    /// "player" and "runtime" written over it. Changes nothing.
    nlohmann::json save() const;
    /// Fills the runtime from a script runtime state (save/RuntimeRestore.cpp);
    /// a value that is not an object counts as an empty object, which resets.
    /// Everything is read before anything changes: a malformed state throws
    /// the JSON library's errors (or std::invalid_argument / out_of_range of
    /// the number conversions) and leaves the runtime as it was. A malformed
    /// "runtime" section of version 1 is not thrown: it is reported in one
    /// line and leaves no machines, timers, sensors or messages.
    void restore(const nlohmann::json& state);
    bool restoreMachine(int uid, const nlohmann::json& state);
    bool applySavedState(Object& object);
    bool stashObjectState(const std::vector<UnitRef>& units, Object& object);

    // --- Installed callables and World inputs ---
    /// The slots the World and game sound bind; all empty at construction.
    Callables& callables() { return callables_; }
    const Callables& callables() const { return callables_; }
    void setCallListener(std::function<void(int caller, int target, short handler)> f) { callListener_ = std::move(f); }
    /// The installed call listener (empty when none), for a listener that chains it.
    const std::function<void(int caller, int target, short handler)>& callListener() const { return callListener_; }
    void setTickLength(double seconds) { dt_ = seconds; }
    /// Makes the next step take the current player position as the start of
    /// the movement tested against trigger volumes (after a teleport).
    void forgetPlayerPosition() { hasLastPlayerPosition_ = false; }
    /// The archive set loadPlayerScript stored; null before.
    const vrx::BigfileSet* archive() const { return archive_; }
    /// The game's object list: object id -> lower-case object name, as the
    /// first unit that carried it handed it (UnitRef::objectNames); empty
    /// before.
    const formats::ObjectNames& objectNames() const;
    void setPlayerUnit(std::string unit) { playerUnit_ = std::move(unit); }
    void setFollowers(std::vector<int32_t> uids) { followers_ = std::move(uids); }
    void setUnitEvent(UnitEvent event) { unitEvent_ = event; }
    void setGraphSeed(uint32_t seed) { graphSeed_ = seed; }
    SavedState& savedState() { return saved_; }

    // --- State read by the World, the saves and the tests ---
    const std::vector<Object>& objects() const { return objects_; }
    const std::vector<EventRecord>& eventLog() const { return eventLog_; }
    const std::map<std::string, UnitRef>& units() const { return units_; }
    const std::map<int32_t, AwayEntry>& away() const { return away_; }
    const std::map<int32_t, DeferredIntro>& deferred() const { return deferred_; }
    std::vector<int32_t>& born() { return born_; }
    const std::set<std::string>& loadedUnits() const { return loadedUnits_; }
    const std::set<std::string>& backgroundUnits() const { return backgroundUnits_; }
    const std::set<std::string>& deferredUnits() const { return deferredUnits_; }
    /// Uids of the objects whose grapple point the scripts switched off.
    const std::set<int32_t>& grappleOff() const { return grappleOff_; }
    std::set<int32_t>& grappleOff() { return grappleOff_; }
    const std::map<std::string, UnitScript>& unitScripts() const { return unitScripts_; }
    const std::vector<UidMachine>& objectlessMachines() const { return objectlessMachines_; }
    const std::map<std::pair<const vm::Program*, int32_t>, std::shared_ptr<vm::Instance>>& globalInstances() const {
        return globalInstances_;
    }
    const std::shared_ptr<vm::Instance>& player() const { return player_; }
    uint32_t hiddenGroups() const { return hiddenGroups_; }
    float playerFloat() const { return game_.playerFloat; }
    /// Game-wide values the natives store; the World, game sound and the front
    /// end read them and take the request lists.
    GameState& gameState() { return game_; }
    const GameState& gameState() const { return game_; }
    /// Takes the music requests the natives queued since the last take, for
    /// game sound; the list is left empty.
    std::vector<MusicRequest> takeMusicRequests() { return std::exchange(game_.musicRequests, {}); }
    /// Takes the popups the natives queued since the last take, for the HUD;
    /// the list is left empty.
    std::vector<Popup> takePopups() { return std::exchange(game_.popups, {}); }
    /// Stores the precipitation flag the weather step reports to the scripts
    /// (bit 1 of the unit's precipitation flags while it rains, else 0).
    void reportPrecipitation(uint8_t flag) { game_.weatherFlag = flag; }
    /// Sets game value `index` (the values the `gamebase` natives and the
    /// music read) to `value`.
    void setGameValue(uint8_t index, uint8_t value) { game_.gameValues[index] = value; }
    /// Forgets the saved audio requests: the pending music requests (their
    /// storage kept), the 8 music slots (empty, not playing), the reverb
    /// unit and its record.
    void clearMusicRequests();
    const std::vector<Message>& messages() const { return messages_; }
    /// Queues a channel message; the next tick delivers it to the
    /// instances listening on its channel (as the `messagechannel` natives'
    /// posts are).
    void postMessage(Message message) { messages_.push_back(std::move(message)); }
    const std::set<std::string>& messageTexts() const { return messageTexts_; }
    const std::map<uint64_t, Timer>& timers() const { return timers_; }
    const FlatMap<uint64_t, Sensor>& sensors() const { return watches_; }
    /// The marker map: instance uid to the object and marker it is drawn at.
    const std::map<int32_t, Marker>& markers() const { return animatedUids_; }
    const std::vector<int32_t>& birthRequests() const { return birthRequests_; }
    /// The names whose indices unit-qualified ids carry.
    const std::vector<std::string>& unitNames() const { return unitNames_; }
    /// The switch used in the last tick, 0 when none.
    int32_t usedUid() const { return usedUid_; }
    uint32_t graphSeed() const { return graphSeed_; }
    uint64_t changeCount() const { return changeCount_; }
    /// Counts a change of an object's hidden flag made outside the runtime.
    void noteVisibilityChange() { ++changeCount_; }
    uint64_t tick() const { return tick_; }
    /// How often {uid, message} was reported.
    uint64_t faultCount(int uid, const std::string& message) const;

private:
    struct MemberChange {
        int32_t uid;
        int32_t slot;
        int16_t handler;
        int32_t value;
    };
    /// Counts a nested handler run while it lives.
    class NestedRun {
    public:
        explicit NestedRun(Runtime& r) : r_(r) { ++r_.nestedRuns_; }
        ~NestedRun() { --r_.nestedRuns_; }
        NestedRun(const NestedRun&) = delete;
        NestedRun& operator=(const NestedRun&) = delete;

    private:
        Runtime& r_;
    };

    /// Enters the objects appended since the last look-up into the index.
    void indexObjects() const;
    /// Where instanceOf's answer is held, null when it has none.
    const std::shared_ptr<vm::Instance>* instanceEntry(int uid) const;
    void logEvent(uint8_t kind, uint32_t a, uint32_t b);
    bool runGuarded(int uid, const std::string& name);
    /// runGuarded under the fault name of `uid`, made only when it is needed.
    bool runGuarded(int uid);
    std::string faultName(int uid) const;
    void forward(Object& object, int16_t handler);
    int fireKind5Handler(Object& object);
    std::shared_ptr<vm::Program> loadProgram(const vrx::Drm& drm, const std::string& name) const;
    /// The object of `intro` as createObject makes it, not yet listed; empty
    /// for an intro that makes none. Throws what reading its data throws
    /// (vrx::FormatError, std::out_of_range).
    std::optional<Object> makeObject(const UnitRef& unit, const std::shared_ptr<vm::Program>& program,
                                     const formats::Intro& intro);
    /// Lists `o` with its pending saved state; with `fire` its saved state or
    /// its creation events.
    void addObject(Object o, bool fire);
    /// The program of `classes`, named `name`.
    static std::shared_ptr<vm::Program> namedProgram(std::vector<vm::ScriptClass> classes, const std::string& name);
    /// Keeps `unit`'s object list while the runtime has none or an empty
    /// one; with `required`, throws vrx::FormatError "<list path> not in
    /// bigfile" when neither the runtime nor `unit` has one.
    void takeObjectNames(const UnitRef& unit, bool required);
    std::shared_ptr<const AnimSet> animSet(const std::string& name, ObjectKind kind);
    void attachGraph(Object& object, const UnitRef& unit, const formats::Intro& intro);
    std::shared_ptr<const GraphSet> buildGraphSet(const std::string& model, bool graphOnly);
    void fireCreated(int uid);
    GraphState* graphOf(int uid);
    /// Index of `unit` in the unit-name table, appended when new.
    uint32_t unitNameIndex(const std::string& unit);
    /// Resumes a suspended machine after the tick's wait; reports a fault.
    void resume(int uid, const std::shared_ptr<vm::Machine>& machine);
    void deliverMessages();
    void expireTimers();
    void resumeObjectless();
    /// The uids of the objects in order, as a pass of the tick walks them
    /// (objects its handlers make wait for the next tick), with the number
    /// of the take.
    struct PassUids {
        std::vector<int32_t> uids;
        uint64_t take = 0;
    };
    /// Brings the kept uid list up to date and hands it to a pass, which
    /// gives it back when done (a pass started meanwhile finds the list
    /// gone and makes it anew).
    PassUids takeObjectUids() const;
    /// The list back from a pass, kept unless it was made anew meanwhile.
    void giveObjectUids(PassUids&& taken) const {
        if (taken.take == uidListTakes_) uidList_ = std::move(taken.uids);
    }
    /// specialList_ brought up to date with objects_.
    const std::vector<uint32_t>& specialPositions() const;
    /// The tick's per-object work over the objects there when it starts.
    void stepObjects();
    void stepObject(int uid, size_t position);
    /// Brings stepMarks_ up to date with objects_ (made again when the order
    /// changed or a restore forgot them, extended by the appended objects)
    /// and indexes every object; whether positions name the objects of a
    /// pass, which they do while no uid is held twice.
    bool coverStepMarks() const;
    /// Makes the next step pass decide its marks again from every object.
    void forgetStepMarks() const { stepMarksValid_ = false; }
    /// stepObject's work for an object that has some (`o` is findObject(uid)).
    void runObjectWork(int uid, Object* o);
    /// findObject(uid) for an object expected at `position` in objects_ (as
    /// the tick's passes expect them): without a look-up when it is there
    /// and the index shows every uid once.
    /// How many objects ahead a pass over objects_ asks for the next head.
    static constexpr size_t kPrefetchAhead = 6;
    /// Asks the processor for the head of the object at `position`, if any:
    /// the passes of a tick read one cache line of every object, a stride
    /// apart that the processor does not guess.
    void prefetchObject(size_t position) const {
#if defined(__GNUC__)
        if (position < objects_.size()) __builtin_prefetch(&objects_[position]);
#else
        (void)position;
#endif
    }
    Object* objectAt(size_t position, int uid) {
        // With every object indexed and no uid twice, the object at `position`
        // with the uid is the one the index holds.
        if (indexedObjects_ == objects_.size() && duplicateUids_ == 0 && position < objects_.size() &&
            objects_[position].uid == uid)
            return &objects_[position];
        return findObject(uid);
    }
    void advancePath(int uid);
    void runRangeHandler(int uid, int handler, std::span<const vm::Value> args);
    void useAndTriggerPass(const TickInput& input);
    /// The player against trigger `o` (findObject(o->uid), found by the caller).
    void playerTriggerTest(Object* o, glm::vec3 previous, glm::vec3 current);
    /// The definition of the sensor's field `slot` in `inst`'s class chain,
    /// from the sensor's cache while it was found in the same program and
    /// class (null when the chain has none).
    static const Member* sensorDefinition(Sensor& sensor, const vm::Instance& inst, uint32_t slot);
    void createRequested();

    std::vector<Object> objects_;
    /// The first index of each uid in objects_. Appends are indexed on the next
    /// lookup; every other change to objects_ (filtering, sorting) calls
    /// dropObjectIndex().
    mutable UidIndex objectIndex_;
    mutable size_t indexedObjects_ = 0;
    mutable size_t duplicateUids_ = 0; ///< objects indexed whose uid an earlier one has
    void dropObjectIndex() const {
        objectIndex_.clear();
        indexedObjects_ = 0;
        duplicateUids_ = 0;
        ++objectOrderChanges_;
    }
    /// Counts dropObjectIndex(): while the count and the storage of objects_
    /// stay the same, objects_ holds the uids it held in the same order,
    /// followed by those appended since.
    mutable uint64_t objectOrderChanges_ = 0;
    /// The uids of objects_ in order, as takeObjectUids() gives them, and the
    /// count and storage they were taken at (made again when either changed,
    /// extended by the appended objects otherwise).
    mutable std::vector<int32_t> uidList_;
    mutable uint64_t uidListChanges_ = 0;
    mutable const Object* uidListStorage_ = nullptr;
    mutable uint64_t uidListTakes_ = 0; ///< takeObjectUids() calls
    /// The positions in objects_, in order, of the objects that are not of
    /// kind Other or are tracked (modelFlag): the only ones the trigger
    /// passes look at when no use is pressed. Both never change once an
    /// object is made, so the list is kept like uidList_: made again when
    /// objectOrderChanges_ or the storage changed, extended by the objects
    /// appended since (it covers the first `specialCovered_` objects).
    mutable std::vector<uint32_t> specialList_;
    mutable uint64_t specialChanges_ = 0;
    mutable const Object* specialStorage_ = nullptr;
    mutable size_t specialCovered_ = 0;
    mutable uint64_t specialBuilds_ = 0; ///< times the list was made anew
    /// The positions in objects_ of the objects the step pass visits: every
    /// object that has work, a machine (a finished one is dropped there) or
    /// a start to deliver is marked, others may be (the pass unmarks them).
    /// Changes reach objects through findObject, which marks, or are made
    /// on objects not yet covered (appended since the last pass, decided
    /// when it is covered), or by a restore, after which the marks are made
    /// again from every object; they are kept like specialList_ otherwise.
    mutable PositionMarks stepMarks_;
    mutable uint64_t stepMarksChanges_ = 0;
    mutable bool stepMarksValid_ = false;
    std::shared_ptr<const formats::ObjectNames> objectNames_; ///< null until a unit hands one
    std::map<std::string, std::shared_ptr<const AnimSet>> animSets_;
    std::map<std::string, std::shared_ptr<const GraphSet>> graphSets_;
    std::map<std::string, uint32_t> modelFlags_;

    std::map<std::string, UnitRef> units_;
    std::set<std::string> loadedUnits_;
    std::set<std::string> backgroundUnits_;
    std::set<std::string> deferredUnits_;
    std::set<int32_t> grappleOff_;
    std::string playerUnit_;
    std::vector<int32_t> followers_;
    UnitEvent unitEvent_;
    UnitRef unitFileCache_;

    std::map<int32_t, DeferredIntro> deferred_;
    std::vector<int32_t> born_;
    std::map<int32_t, AwayEntry> away_;
    bool importing_ = false;

    const vrx::BigfileSet* archive_ = nullptr;
    std::shared_ptr<vm::Instance> player_;
    int32_t nextAux_ = -1;
    std::map<std::string, UnitScript> unitScripts_;
    std::map<std::pair<const vm::Program*, int32_t>, std::shared_ptr<vm::Instance>> globalInstances_;
    std::vector<UidMachine> objectlessMachines_;
    SavedState saved_;

    double dt_ = 0.0;
    uint64_t tick_ = 0;
    std::vector<MemberChange> memberChanges_;
    std::set<std::pair<int32_t, int32_t>> notifying_;
    bool draining_ = false;
    std::map<std::pair<int32_t, std::string>, uint64_t> faultCounts_;
    int32_t forwardDepth_ = 0;
    int32_t nestedRuns_ = 0;
    std::vector<EventRecord> eventLog_;
    uint32_t graphSeed_ = 0;
    uint64_t changeCount_ = 0;

    uint32_t hiddenGroups_ = 0;
    uint32_t initialHiddenGroups_ = 0;

    // Natives and the tick.
    GameState game_;
    std::vector<PendingStart> pendingStarts_; ///< no producer: stays empty
    std::vector<Message> messages_;
    std::set<std::string> messageTexts_;      ///< keeps delivered texts alive for String values
    std::map<uint64_t, Timer> timers_;
    FlatMap<uint64_t, Sensor> watches_;
    std::map<int32_t, Marker> animatedUids_;
    std::vector<std::string> unitNames_;
    std::vector<int32_t> birthRequests_;
    /// The sound-start guard: {uid, slot} to the tick the sound was started.
    std::map<std::pair<int32_t, uint32_t>, uint64_t> soundStarts_;
    glm::vec3 lastPlayerPosition_{0.0f};
    bool hasLastPlayerPosition_ = false;
    bool interactHeld_ = false;
    int32_t usedUid_ = 0;

    Callables callables_;
    std::function<void(int, int, short)> callListener_;

    // Saves and restores (save/RuntimeSave.cpp, save/RuntimeRestore.cpp).
    /// The "runtime" section of a save.
    nlohmann::json saveRuntimeSection() const;
    /// Applies a "runtime" section of version 1 that was read whole.
    void restoreRuntimeSection(const SavedRuntimeSection& section);
    /// The trap of a "runtime" section that could not be read: no machines,
    /// pending records, timers, sensors or messages.
    void dropRuntimeSection(const std::string& why);
    /// restore's step that brings away objects home and drops the moved ones;
    /// the uids it made go to `made`.
    void restoreAway(const std::map<int32_t, AwayEntry>& away, std::vector<int32_t>& made);
    /// Makes the object `uid` again from its intro in a loaded unit, without
    /// its creation events; appends the uid to `made` when it was made.
    void recreateAtHome(int32_t uid, std::vector<int32_t>& made);
};

} // namespace qz::script
