#include "support/sample/SampleMenu.h"

#include "support/audio/AudioPlex.h"
#include "support/sample/SampleSound.h"
#include "support/ui/UiArt.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qz::testkit {
namespace {

enum class Shape { Disc, Square, Diamond, Glow };

struct MenuSprite {
    uint32_t id;
    uint16_t width, height;
    Shape shape;
    std::array<uint8_t, 4> colour;
};

constexpr std::array<uint8_t, 4> kWhite{255, 255, 255, 255};
constexpr std::array<uint8_t, 4> kStone{96, 88, 72, 255};
constexpr std::array<uint8_t, 4> kPlate{40, 32, 20, 255};

constexpr MenuSprite kMenuSprites[] = {
    {11, 64, 64, Shape::Glow, kWhite},
    {12, 64, 8, Shape::Square, kPlate},    {13, 64, 8, Shape::Square, kPlate},    {15, 32, 32, Shape::Disc, kStone},
    {17, 64, 64, Shape::Disc, {24, 20, 14, 255}}, {50, 32, 32, Shape::Square, {16, 12, 8, 255}},
    {51, 32, 32, Shape::Disc, kWhite},     {106, 64, 24, Shape::Square, {20, 16, 10, 255}},
    {107, 32, 12, Shape::Square, kWhite},  {108, 32, 12, Shape::Square, kWhite},  {111, 8, 4, Shape::Diamond, kWhite},
    {112, 8, 4, Shape::Diamond, kWhite},   {113, 8, 8, Shape::Diamond, kWhite},   {114, 8, 8, Shape::Diamond, kWhite},
};

/// The ring and slot icons: white diamonds the painters tint.
constexpr uint32_t kIcons[] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 42, 43, 44, 45, 46, 47, 48};

/// How much of the pixel (x, y) of a w x h sprite the shape covers, 0 to 1.
float cover(Shape shape, int x, int y, int w, int h) {
    const float dx = (float(x) + 0.5f) / float(w) * 2.0f - 1.0f, dy = (float(y) + 0.5f) / float(h) * 2.0f - 1.0f;
    const float r2 = dx * dx + dy * dy;
    switch (shape) {
    case Shape::Disc: return r2 <= 1.0f ? 1.0f : 0.0f;
    case Shape::Diamond: return std::abs(dx) + std::abs(dy) <= 1.0f ? 1.0f : 0.0f;
    case Shape::Square: return 1.0f;
    case Shape::Glow: return r2 < 1.0f ? (1.0f - std::sqrt(r2)) * (1.0f - std::sqrt(r2)) : 0.0f;
    }
    return 0.0f;
}

DrmSection sprite(uint32_t id, uint16_t w, uint16_t h, Shape shape, std::array<uint8_t, 4> colour) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (const float f = cover(shape, x, y, w, h); f > 0.0f) {
                uint8_t* p = &rgba[(size_t(y) * w + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c) p[c] = colour[size_t(c)];
                p[3] = uint8_t(std::lround(float(colour[3]) * f));
            }
    return rgbaTextureSection(id, w, h, rgba);
}

struct Caption {
    int id;
    const char* english;
    const char* french;
};

// Screens 1-31: ring rows, popups, option pages, lists and footers; the
// notices and the HUD's prompt.
constexpr Caption kCaptions[] = {
    // The notices of loading and saving a slot.
    {3, "THE GAME COULD NOT BE LOADED", "LA PARTIE N A PU ETRE CHARGEE"},
    {5, "THE GAME COULD NOT BE SAVED", "LA PARTIE N A PU ETRE SAUVEGARDEE"},
    {7, "NO GAMEPAD", "PAS DE MANETTE"},
    {9, "NOTHING DELETED", "RIEN EFFACE"},
    {10, "DELETE THIS SAVE?", "EFFACER CETTE SAUVEGARDE ?"},
    {11, "SAVE DELETED", "SAUVEGARDE EFFACEE"},
    {12, "LOAD THIS GAME?", "CHARGER CETTE PARTIE ?"},
    {16, "OVERWRITE THIS SAVE?", "ECRASER CETTE SAUVEGARDE ?"},
    {17, "THE AUTOSAVE CANNOT BE OVERWRITTEN", "LA SAUVEGARDE AUTO NE PEUT ETRE ECRASEE"},
    {18, "GAME SAVED", "PARTIE SAUVEGARDEE"},
    {45, "ON", "OUI"},
    {46, "OFF", "NON"},
    {49, "TREASURE HUNT", "CHASSE AU TRESOR"},
    // The outfits of the extras.
    {67, "JUNGLE", "JUNGLE"},
    {68, "JUNGLE, LIGHT", "JUNGLE, LEGERE"},
    {69, "JUNGLE, HEAVY", "JUNGLE, LOURDE"},
    {70, "WETSUIT, WARM WATER", "COMBINAISON, EAU CHAUDE"},
    {71, "WETSUIT, COLD WATER", "COMBINAISON, EAU FROIDE"},
    {72, "SNOW, HEAVY", "NEIGE, LOURDE"},
    {73, "SNOW, LIGHT", "NEIGE, LEGERE"},
    {74, "CASUAL", "DECONTRACTEE"},
    {75, "BEACH", "PLAGE"},
    {110, "ENGLISH", "ANGLAIS"},
    {111, "FRENCH", "FRANCAIS"},
    {112, "ITALIAN", "ITALIEN"},
    {113, "GERMAN", "ALLEMAND"},
    {114, "SPANISH", "ESPAGNOL"},
    {115, "RUSSIAN", "RUSSE"},
    {116, "POLISH", "POLONAIS"},
    {117, "CZECH", "TCHEQUE"},
    {118, "HUNGARIAN", "HONGROIS"},
    {119, "DUTCH", "NEERLANDAIS"},
    {120, "SELECT", "CHOISIR"},
    {121, "PAGES  SELECT", "PAGES  CHOISIR"},
    {122, "CONTINUE", "CONTINUER"},
    {123, "CONTINUE", "CONTINUER"},
    {124, "NEW GAME", "NOUVELLE PARTIE"},
    {125, "GAME OPTIONS", "OPTIONS DE JEU"},
    {126, "LOAD GAME", "CHARGER"},
    {127, "SAVE GAME", "SAUVEGARDER"},
    {128, "OPTIONS", "OPTIONS"},
    {129, "EXTRAS", "BONUS"},
    {131, "QUIT", "QUITTER"},
    {132, "RETICLES", "RETICULES"},
    {133, "SHOW", "AFFICHER"},
    {134, "HIDE", "MASQUER"},
    {135, "HELPER BUTTONS", "BOUTONS D AIDE"},
    {136, "TRAINING TEXT", "TEXTES D AIDE"},
    {137, "VIBRATION", "VIBRATION"},
    {138, "INVERT LOOK", "INVERSER LA VUE"},
    {140, "TAILORING", "REGLAGES"},
    {142, "AUDIO", "AUDIO"},
    {143, "BRIGHTNESS", "LUMINOSITE"},
    {144, "SUBTITLES", "SOUS-TITRES"},
    {145, "LANGUAGE", "LANGUE"},
    {154, "ABANDON THIS GAME?", "ABANDONNER CETTE PARTIE ?"},
    {157, "START OVER?", "RECOMMENCER ?"},
    // The extras screen's five galleries (the sixth row, the outfits, has a
    // literal caption).
    {146, "SKETCHES", "CROQUIS"},
    {147, "CHARACTERS", "PERSONNAGES"},
    {148, "PLACES", "LIEUX"},
    {149, "RELICS", "RELIQUES"},
    {151, "MOVIES", "FILMS"},
    {161, "NO GAME TO SAVE", "AUCUNE PARTIE"},
    {366, "TAILORING", "REGLAGES"},
    {368, "ENEMIES", "ENNEMIS"},
    {370, "AMMUNITION", "MUNITIONS"},
    {371, "HEALTH", "SANTE"},
    {372, "GRIP", "PRISE"},
    {375, "BACK", "RETOUR"},
    {376, "EASY", "FACILE"},
    {377, "NORMAL", "NORMAL"},
    {378, "HARD", "DIFFICILE"},
    {379, "LOW", "BAS"},
    {380, "HIGH", "HAUT"},
    // The HUD's prompt where the player can interact: the interact button.
    {363, "\xE1\xA0\x81", "\xE1\xA0\x81"},
    {383, "OK", "OK"},
    // The save slots' level titles, by chapter and where in it the slot was
    // saved.
    {386, "THE MANSION", "LE MANOIR"},
    {387, "THE OPEN SEA", "LA HAUTE MER"},
    {388, "THE SEA FLOOR", "LES FONDS MARINS"},
    {389, "THE NORSE WRECK", "L EPAVE NORDIQUE"},
    {390, "THE TOMB", "LE TOMBEAU"},
    {391, "THE INNER TOMB", "LE TOMBEAU INTERIEUR"},
    {392, "THE SHIP", "LE NAVIRE"},
    {393, "THE CLIFFS", "LES FALAISES"},
    {394, "THE JUNGLE", "LA JUNGLE"},
    {395, "THE NORSE HUB", "LE CARREFOUR NORDIQUE"},
    {396, "THE NORSE HALL", "LA SALLE NORDIQUE"},
    {397, "THE CAVERNS", "LES CAVERNES"},
    {398, "THE TRAIL", "LA PISTE"},
    {399, "THE BALL COURT", "LE TERRAIN DE JEU DE BALLE"},
    {400, "THE POOL", "LE BASSIN"},
    {401, "THE UNDERWORLD", "LE MONDE SOUTERRAIN"},
    {402, "THE SNOWFIELDS", "LES NEIGES"},
    {403, "THE SILVER HALL", "LA SALLE D ARGENT"},
    {404, "THE SHIP'S DECK", "LE PONT DU NAVIRE"},
    {405, "THE THIN ICE", "LA GLACE FINE"},
    {406, "THE WORLD TREE", "L ARBRE MONDE"},
    {407, "THE MONASTERY", "LE MONASTERE"},
    {384, "YES", "OUI"},
    {385, "NO", "NON"},
    {456, "NO EXTRAS", "AUCUN BONUS"},
    // The extras list's footer (movies, pictures), its locked entries and
    // the question before a movie.
    {468, "PLAY", "LIRE"},
    {469, "BACK", "RETOUR"},
    {470, "LOCKED", "VERROUILLE"},
    {471, "PLAY THIS MOVIE?", "LIRE CE FILM ?"},
    {472, "VIEW", "VOIR"},
    {481, "EXPLORER", "EXPLORATEUR"},
    {482, "ADVENTURER", "AVENTURIER"},
    {483, "RAIDER", "PILLARD"},
    {484, "DIFFICULTY", "DIFFICULTE"},
    {486, "AUDIO", "AUDIO"},
    {487, "EFFECTS", "EFFETS"},
    {488, "MUSIC", "MUSIQUE"},
    {489, "CINEMATICS", "CINEMATIQUES"},
    {490, "GAME OPTIONS", "OPTIONS DE JEU"},
    {491, "SETTINGS", "PARAMETRES"},
    {492, "CONTROLLER", "MANETTE"},
    {493, "CONTROLS", "COMMANDES"},
    {494, "QUIT THE GAME?", "QUITTER LE JEU ?"},
    {497, "OPTIONS", "OPTIONS"},
    {498, "DISPLAY", "AFFICHAGE"},
    {499, "GRAPHICS", "GRAPHISMES"},
    {501, "INVERT X", "INVERSER X"},
    {502, "INVERT Y", "INVERSER Y"},
    {1007, "CONTROLS", "COMMANDES"},
    {1008, "KEYS AND BUTTONS", "TOUCHES ET BOUTONS"},
    {1009, "SENSITIVITY", "SENSIBILITE"},
    {1010, "BINDINGS", "AFFECTATIONS"},
    {1011, "DEFAULTS", "PAR DEFAUT"},
    {1012, "CONTROLLER", "MANETTE"},
    {1013, "GAMEPAD", "MANETTE DE JEU"},
    {1014, "DEVICE", "APPAREIL"},
    {1015, "STICKS", "STICKS"},
    {1016, "GRAPHICS", "GRAPHISMES"},
    {1017, "QUALITY AND EFFECTS", "QUALITE ET EFFETS"},
    {1018, "ANTI-ALIASING", "ANTICRENELAGE"},
    {1022, "REFLECTIONS", "REFLETS"},
    {1023, "WATER", "EAU"},
    {1025, "SHADOWS", "OMBRES"},
    {1027, "VSYNC", "SYNCHRO VERTICALE"},
    {1031, "WINDOW", "FENETRE"},
    {1037, "CLEAR", "EFFACER"},
    // The bindings screen's action names.
    {1038, "FORWARD", "AVANCER"},
    {1039, "BACK", "RECULER"},
    {1040, "LEFT", "GAUCHE"},
    {1041, "RIGHT", "DROITE"},
    {1042, "DROP", "LACHER"},
    {1043, "JUMP", "SAUTER"},
    {1044, "GRAPPLE", "GRAPPIN"},
    {1045, "INTERACT", "INTERAGIR"},
    {1046, "FIRE", "TIRER"},
    {1047, "GRENADE", "GRENADE"},
    {1048, "MANUAL AIM", "VISEE MANUELLE"},
    {1049, "PAUSE", "PAUSE"},
    {1050, "PDA", "PDA"},
    {1051, "HEAL", "SOIGNER"},
    {1052, "WEAPON", "ARME"},
    {1053, "WALK", "MARCHER"},
    {1054, "CAMERA", "CAMERA"},
    {1055, "LIGHT", "LAMPE"},
    {1056, "AIM", "VISER"},
    {1057, "SPRINT", "SPRINTER"},
    // The labels of the mouse buttons 1 to 3 and of the gamepad's start
    // and back buttons in binding labels.
    {5050, "Mouse Left", "Souris gauche"},
    {5051, "Mouse Right", "Souris droite"},
    {5052, "Mouse Middle", "Souris milieu"},
    {5071, "Start", "Start"},
    {5072, "Back", "Retour"},
    {1063, "PRESS A KEY", "APPUYEZ SUR UNE TOUCHE"},
    // The PDA map view's labels.
    {1140, "MOVE", "DEPLACER"},
    {1141, "ZOOM IN", "ZOOM AVANT"},
    {1142, "ZOOM OUT", "ZOOM ARRIERE"},
};

} // namespace

void addMenuArt(DrmFile& generalBank) {
    for (const MenuSprite& s : kMenuSprites)
        generalBank.sections.push_back(sprite(s.id, s.width, s.height, s.shape, s.colour));
    for (uint32_t id : kIcons) generalBank.sections.push_back(sprite(id, 24, 24, Shape::Diamond, kWhite));
}

std::vector<DrmSection> menuSoundSections() {
    std::vector<DrmSection> sections;
    for (uint32_t dtp : {214u, 217u, 243u, 247u, 248u}) {
        PlexBuilder b;
        PlexAssignmentSpec spec;
        spec.volume = 0.8f;
        sections.push_back(b.section(dtp, b.assignment(b.wave(sample::kGeneralTone), spec)));
    }
    return sections;
}

void addMenuText(std::vector<std::optional<std::string>>& strings, unsigned language) {
    for (const Caption& c : kCaptions) {
        if (strings.size() <= size_t(c.id)) strings.resize(size_t(c.id) + 1);
        strings[size_t(c.id)] = std::string(language == 1 ? c.french : c.english);
    }
}

} // namespace qz::testkit
