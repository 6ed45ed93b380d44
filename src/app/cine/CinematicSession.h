#pragma once

// The state of one running cinematic, shared by its set-up, its loop and the
// posing of its actors and camera.

#include "app/frame/CinematicView.h"
#include "cine/Cine.h"
#include "cine/CineReader.h"
#include "cine/CineSampling.h"
#include "cine/GlobalAnimInfo.h"
#include "formats/text/TextCues.h"
#include "game/anim/HairSim.h"
#include "render/RenderCommon.h"
#include "render/ScreenFilter.h"
#include "scene/model/SceneData.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::app {

/// One actor being posed.
struct CinematicActor {
    const formats::Cine::Actor* track = nullptr; ///< the stream's record that drives it
    const scene::Skeleton* skeleton = nullptr;   ///< bones sampled against; null: its own transform
    int32_t skeletonIndex = -1;                  ///< index among the cinematic scene's skeletons; -1 none
    std::vector<std::size_t> meshes;             ///< indices in the cinematic scene
    bool tinted = false;                         ///< vertex colours follow the per-bone colour channels
    std::size_t firstLight = 0;                  ///< its first light in the dynamic light list
    bool hasEffects = false;                     ///< it owns live effects
    glm::vec3 effectsStart{0.0f};                ///< where its effects stood at the start
    glm::vec3 effectsAt{0.0f};                   ///< where they stand now
    int32_t uid = -1;                            ///< its intro uid (-1: the player)
};

/// Everything a running cinematic holds; freed when playCinematic returns.
struct CinematicSession {
    std::string name;
    CinematicView* view = nullptr;
    std::vector<uint8_t> mulBytes;
    std::vector<char> stream;
    formats::Cine cine;
    std::optional<formats::CineReader> reader;
    std::vector<float> current; ///< channel values of the current frame
    std::vector<float> next;    ///< channel values of the next frame
    formats::CineBlend blend;
    double position = 0.0;      ///< frames, never decreasing
    bool ended = false;
    bool keepCues = true;
    std::vector<formats::TextCue> cues;
    scene::SceneData scene;
    std::vector<CinematicActor> actors;
    std::set<int32_t> actorUids;
    bool hasMarker = false;
    glm::mat4 markerMatrix{1.0f};
    uint32_t markerChannel = 0;
    GlobalAnimInfo animInfo;
    std::vector<scene::Light> lights; ///< the dynamic lights, one per actor light
    int voice = 0;                    ///< the cinematic voice; 0 none
    bool busesSilenced = false;       ///< the buses were set to 0 and must be given back
    int streamFrames = 0;             ///< frames of the stream, counted when shots are asked
    render::Camera camera;
    bool cameraDof = false;   ///< the active camera's depth-of-field bit is set
    bool dofActive = false;
    render::ScreenFilter screenFilter;
    double effectsClock = 0.0;
    game::HairSim hair;        ///< the player actor's hair; empty without the world's hair
    bool hairStarted = false;  ///< the hair was reset on a posed frame
    glm::vec3 hairRoot{0.0f};  ///< the player's root of the previous frame
    double hairClock = 0.0;
    std::string line1, line2;  ///< the subtitle lines shown, older first
    double subtitleTimer = 0.0; ///< stream frames until the lines scroll up
    std::vector<scene::Vertex> scratch;
    std::vector<render::CellRect> cells; ///< the frame's visible units
    render::ShadeParams shade;           ///< the frame's shade, with the view's look
};

/// Reads the stream, places the actors, builds and uploads the scene, hides
/// the intros' world meshes and starts the sound.
void setUpCinematic(CinematicSession& session);

/// The reader's channel values of its last frame as floats, into `out`.
void readChannelValues(const formats::CineReader& reader, std::vector<float>& out);

/// Scrolls the subtitle lines by `frameDt` seconds and takes the lines of
/// the cues in the view's language.
void updateCinematicSubtitles(CinematicSession& session, double frameDt);

/// The index of a value slot as a channel value of the current frame,
/// rounded to the nearest integer.
int64_t roundedSlot(const std::vector<float>& values, uint32_t slot);

/// Poses every actor for the blend, moves its lights and writes its meshes;
/// `frameDt` (seconds) steps the player's hair.
void poseCinematicActors(CinematicSession& session, double frameDt);

/// Places the camera (and the listener), steps the effects and builds the
/// depth-of-field filter; `aspect` is width / height, `frameDt` seconds.
void placeCinematicCamera(CinematicSession& session, float aspect, double frameDt);

/// The camera the stream makes active: the first whose flags (slot 10 of
/// the next frame) have bit 2 set, else the first; -1 with no cameras.
int activeCinematicCamera(const formats::Cine& cine, const std::vector<float>& next);

} // namespace qz::app
