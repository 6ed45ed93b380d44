#pragma once

// The portable objects' state: the object the player holds, the objects he
// has put away (at most 8, in stowing order) and the objects inserted into
// receivers, with the receivers' slides and every uid ever inserted (saved
// in the objects JSON).
//
// Reads: nothing of the other parts (the portable steps of PortableSteps.h
// decide, this part records).
// Changes: its own state.

#include "game/world/objects/portables/Insertion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qz::game {

/// The held, stowed and inserted portable objects.
class Portables {
public:
    /// At most this many objects are stowed.
    static constexpr std::size_t kMaxStowed = 8;

    // --- Reading ---
    /// Uid of the object the player holds in his hands, 0 none.
    int held() const { return heldUid_; }
    /// Uids of the objects put away, in stowing order: at most 8, no uid
    /// twice; each hidden and standing at the player's position.
    const std::vector<int32_t>& stowed() const { return stowed_; }
    /// Whether `uid` is among the stowed objects.
    bool isStowed(int uid) const { return std::find(stowed_.begin(), stowed_.end(), uid) != stowed_.end(); }
    /// Inserted object's uid -> where it sits, ascending uid.
    const std::map<int32_t, Insertion>& insertions() const { return insertions_; }
    /// Receivers' slide values by uid (how far an inserted object has slid in).
    const std::map<int32_t, float>& slides() const { return insertMotion_; }
    /// Every uid ever inserted; never shrinks during play (a loaded save replaces it).
    const std::set<int32_t>& everInserted() const { return placed_; }
    /// The carried uids: the stowed ones in stowing order, then the held one.
    std::vector<int32_t> carried() const;

    // --- Holding and stowing ---
    /// The player holds `uid` now (0: nothing).
    void hold(int uid) { heldUid_ = uid; }
    /// The player's hands are empty.
    void letGo() { heldUid_ = 0; }
    /// Whether `uid` may be put away: the list is not full and it is not in it.
    bool canStow(int uid) const;
    /// Puts `uid` away (canStow first): it leaves the hands when held.
    void stow(int uid);
    /// Takes `uid` out of the stowed list.
    void unstow(int uid);
    /// Puts back a list read from stowed() before an unstow whose insertion failed.
    void restoreStowed(std::vector<int32_t> stowed) { stowed_ = std::move(stowed); }
    /// Forgets the stowed objects for which `gone(uid)` is true.
    template <class Gone> void forgetStowed(Gone gone) { std::erase_if(stowed_, gone); }

    // --- Insertions ---
    /// Records `uid` inserted into `receiverUid` (its uber section, -1 its
    /// own model), without a pole markup item yet, and ever inserted.
    void insert(int32_t uid, int32_t receiverUid, int32_t section);
    /// Takes `uid` out of its receiver: its insertion, which it must have.
    /// std::out_of_range ("map::at") when it has none.
    Insertion takeOut(int32_t uid);
    /// The merged markup index of the pole made for the inserted `uid`.
    void setPoleMarkup(int32_t uid, int32_t markupIndex);
    /// The receiver's slide value (units; made 0 on first use), pulled in by
    /// `by` when `pulled`, never below `floor`.
    float slide(int32_t receiverUid, bool pulled, float by, float floor);

    // --- The render scene's change count (not saved) ---
    /// Counts changes of the portable objects; the render scene rebuilds its
    /// portable list when it moves.
    std::uint64_t portableChanges() const { return portableChanges_; }
    /// Counts one change (an object taken into the hands or let go).
    void countChange() { ++portableChanges_; }

    // --- The saved state ---
    /// Replaces the whole state but the change count: the stowed list keeps the first 8 uids,
    /// each once; without `everInserted` every inserted uid is taken.
    void restore(int held, const std::vector<int32_t>& stowed, std::map<int32_t, Insertion> insertions,
                 std::map<int32_t, float> slides, std::optional<std::set<int32_t>> everInserted);

    // --- Test set-up only (production code changes portables by the operations above) ---
    /// Test only: the stowed list.
    std::vector<int32_t>& stowedForTest() { return stowed_; }
    /// Test only: the insertions.
    std::map<int32_t, Insertion>& insertionsForTest() { return insertions_; }
    /// Test only: the receivers' slides.
    std::map<int32_t, float>& slidesForTest() { return insertMotion_; }
    /// Test only: the uids ever inserted.
    std::set<int32_t>& everInsertedForTest() { return placed_; }
    /// Test only: the change count.
    void setPortableChangesForTest(std::uint64_t changes) { portableChanges_ = changes; }

private:
    /// Uid of the object the player holds in his hands, 0 none.
    int heldUid_ = 0;
    /// Uids of the objects put away, in stowing order.
    std::vector<int32_t> stowed_;
    /// Inserted object's uid -> where it sits, ascending uid.
    std::map<int32_t, Insertion> insertions_;
    /// Receivers' slide values by uid.
    std::map<int32_t, float> insertMotion_;
    /// Every uid ever inserted.
    std::set<int32_t> placed_;
    /// Changes counted for the render scene.
    std::uint64_t portableChanges_ = 0;
};

} // namespace qz::game
