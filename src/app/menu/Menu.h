#pragma once

// The front end's state: the stack of open menu screens with their cursors,
// the values the option screens edit and the lists the PDA and extras show.
// One Menu lives in the game's main loop for the whole run; the main loop,
// the input event handler and runMenuAction change it, the painters only
// read it.

#include "app/menu/MenuIds.h"
#include "app/menu/MenuRecords.h"
#include "app/menu/MenuRow.h"
#include "save/Profile.h"
#include "save/SlotListing.h"
#include "settings/OptionChoices.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::formats {
struct LocalText;
}

namespace qz::app {

struct OverlayBatch;

/// Whether an unlock condition holds for `profile`: below 0 always; 3..10
/// by a chapter bit or the finished flag; 11 finished, 12 treasures, 13
/// relics; anything else never.
bool isUnlocked(int32_t condition, const save::Profile& profile);

/// The option couplings: the ORIGINAL preset allows no ray tracing beyond
/// AUTO or OFF, and frame generation needs FSR.
void applyOptionCouplings(OptionChoices& options);

class Menu {
public:
    /// One frame of the ring highlights and the caption fade, `dt` seconds:
    /// each highlight moves towards 1 for the cursor row of a ring screen
    /// (1 to 4, 17) and 0 otherwise by dt / 0.15 without passing it; the
    /// fade grows by 2 dt up to 1.
    void animate(float dt);

    // --- Lists and values (filled by the main loop and the menu actions) ---
    std::vector<save::SlotInfo> slots_; ///< the save slots, in listSlots' order
    int32_t musicVolume_ = 8;           ///< 0..10
    int32_t sfxVolume_ = 8;             ///< 0..10
    int32_t cinematicVolume_ = 8;       ///< 0..10
    int32_t brightness_ = 5;            ///< 0..10; brightness 0.5 x 2^(step / 5)
    OptionChoices options_;             ///< the display and graphics choices being edited
    bool reticles_ = true;
    bool helperButtons_ = true;
    bool trainingText_ = true;
    bool invertY_ = false;
    bool subtitles_ = true;
    int32_t language_ = 0;                ///< index into `languages_`
    std::vector<std::string> languages_;  ///< localized names of the selectable languages
    int32_t difficulty_ = 1;              ///< 0..2
    std::array<int32_t, 4> tailoring_{1, 1, 1, 1}; ///< 0..2 each
    std::array<int32_t, 5> pdaStats_{};   ///< chapter, reward found, reward present, collected, total
    bool hasMap_ = false;                 ///< the current unit has a map
    std::vector<PdaWeaponRow> weapons_;   ///< the PDA's weapon rows
    std::array<std::vector<PdaItemRow>, 4> collectibles_; ///< supplies, gear, weapons, chapters
    int32_t journalCount_ = 0;            ///< journal entries shown
    bool gameFinished_ = false;           ///< the ring's centre row is the treasure hunt
    bool treasureHunt_ = false;           ///< the world is in treasure-hunt mode
    const ExtrasLists* extras_ = nullptr; ///< the galleries; null hides the extras
    std::string outfit_;                  ///< the outfit worn or chosen; empty = default
    save::Profile profile_;               ///< the player's profile, mirrored
    int32_t sensitivity_ = 5;             ///< 0..10; sensitivity 2^((step - 5) / 2.5)
    std::vector<BindingRow> bindingRows_; ///< one per bindable action
    bool capturing_ = false;              ///< the bindings screen waits for an input
    std::string padName_;                 ///< the controller row's only choice
    int32_t stickLayout_ = 0;             ///< index into `stickLayouts_`
    std::vector<std::string> stickLayouts_; ///< stick layout labels ("CUSTOM" last when custom)
    bool invertX_ = false;
    bool vibration_ = true;

    // --- Screen stack and cursors ---
    std::vector<MenuScreen> screens_;  ///< bottom first; the back is shown
    std::vector<int32_t> cursorStack_; ///< the cursor of every screen below the top
    int32_t cursor_ = 0;               ///< row of the top screen; -1 = none
    int32_t lastCursor_ = -1;          ///< last cursor above 0 on this screen
    int32_t slotPage_ = 0;             ///< page of the slot lists, four slots a page
    int16_t popupText_ = 0;            ///< text of the Message and Confirm popups
    MenuRow pendingRow_;               ///< what a yes on the Confirm popup carries out
    int32_t collectibleCategory_ = 0;  ///< 0..3
    int32_t weaponChoice_ = 0;         ///< weapon chosen on the weapon list
    int32_t chapterChoice_ = 0;        ///< chapter 1..7 chosen
    int32_t startWeapon_ = -1;         ///< weapon to start the chapter with; -1 = none
    int32_t scroll_ = 0;               ///< first visible row of the scrolled lists
    int32_t extrasCategory_ = 0;       ///< 0..5; 5 = outfits
    std::string selectedName_;         ///< slot or movie the pending action works on
    std::array<float, 8> ringGlow_{};  ///< per-row highlight of the rings, 0..1
    float labelFade_ = 0.0f;           ///< fade-in of the selected row's caption
    int32_t padChoice_ = 0;            ///< value of the controller row (one choice)

    // --- Stack ---
    /// Whether a menu screen shows: the stack is not empty and its top is not 0.
    bool open() const { return !screens_.empty() && screens_.back() != screen::kNone; }
    /// The top screen, 0 when the stack is empty.
    MenuScreen top() const { return screens_.empty() ? screen::kNone : screens_.back(); }
    /// Opens `id` over the current screen with that screen's first cursor.
    void push(MenuScreen id);
    /// Closes the top screen and restores the cursor below it.
    void pop();
    /// Closes every screen (the cursor keeps its value).
    void clear();

    // --- Rows and input (MenuRows.cpp, MenuInput.cpp) ---
    /// The rows of screen `id`, built from the current state.
    std::vector<MenuRow> rows(MenuScreen id) const;
    /// One menu input on the top screen; the action runMenuAction carries out.
    MenuAction handleInput(MenuInput input);
    /// Confirms `row` of the top screen (the row at `cursor_`).
    MenuAction activateRow(const MenuRow& row);

    // --- Drawing (MenuDraw.cpp, RingDraw.cpp, OptionPages.cpp, PdaPages.cpp) ---
    /// Appends the top screen to `batch`; nothing for an empty stack.
    void draw(OverlayBatch& batch, const formats::LocalText& text) const;
    /// The left-hand ring of screen `id` (normal or compact form).
    void drawRing(OverlayBatch& batch, const formats::LocalText& text, MenuScreen id, int32_t cursor, bool compact,
                  bool showLabel) const;
    /// The right-hand ring of the load or save screen and its slot panel.
    void drawSlotRing(OverlayBatch& batch, const formats::LocalText& text) const;
    /// The extras category ring over the compact parent ring.
    void drawExtrasRing(OverlayBatch& batch, const formats::LocalText& text) const;
    /// Header, panel and rows of an option page.
    void drawOptionsPage(OverlayBatch& batch, const formats::LocalText& text) const;
    /// The difficulty dialog.
    void drawDifficulty(OverlayBatch& batch, const formats::LocalText& text) const;
    /// The extras list with its preview picture.
    void drawExtrasList(OverlayBatch& batch, const formats::LocalText& text) const;
    /// A PDA page over the PDA backdrop (screens 9, 13, 14 and 15): its
    /// rows on the left, the cursor row's detail on the right, the footer.
    void drawPdaPage(OverlayBatch& batch, const formats::LocalText& text) const;
    /// A scrolling PDA list (screens 16, 20 and 31): nine rows from
    /// `scroll_`, the cursor row's title and description.
    void drawPdaList(OverlayBatch& batch, const formats::LocalText& text) const;

private:
    void moveCursor(int32_t m);
    MenuAction backInput();
    MenuAction ringInput(MenuInput input, const std::vector<MenuRow>& rows);
    MenuAction slotInput(MenuInput input, const std::vector<MenuRow>& rows);
    MenuAction extrasInput(MenuInput input, const std::vector<MenuRow>& rows);
    MenuAction extrasListInput(MenuInput input, const std::vector<MenuRow>& rows);
    MenuAction bindingInput(MenuInput input, const std::vector<MenuRow>& rows);
    MenuAction confirmInput(MenuInput input);
    MenuAction listInput(MenuInput input, const std::vector<MenuRow>& rows);
    MenuAction pageInput(MenuInput input, const std::vector<MenuRow>& rows);
};

} // namespace qz::app
