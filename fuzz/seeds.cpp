// Writes the seed corpus of every fuzz target: qz-fuzz-seeds OUTDIR writes
// OUTDIR/<target>/... from the test kit's writers.
#include "Seeds.h"

#include <cstdio>
#include <utility>

namespace qz::fuzzseeds {
// One writer per fuzz target, defined beside the target's seeds.
void writeShaderLibSeeds(const std::filesystem::path& dir);
void writeLoadRuntimeSeeds(const std::filesystem::path& dir);
void writeLightRecordSeeds(const std::filesystem::path& dir);
void writeLocalsBinSeeds(const std::filesystem::path& dir);
void writePcd9Seeds(const std::filesystem::path& dir);
void writeDrmSeeds(const std::filesystem::path& dir);
void writeArchiveIndexSeeds(const std::filesystem::path& dir);
void writeParseShaderSeeds(const std::filesystem::path& dir);
void writeDecodeClipSeeds(const std::filesystem::path& dir);
void writeLoadSettingsSeeds(const std::filesystem::path& dir);
void writeLoadVehiclesSeeds(const std::filesystem::path& dir);
void writeInputRecordingSeeds(const std::filesystem::path& dir);
void writeInputScriptSeeds(const std::filesystem::path& dir);
void writeLoadScenarioSeeds(const std::filesystem::path& dir);
void writeAutopilotPlanSeeds(const std::filesystem::path& dir);
void writePeReaderSeeds(const std::filesystem::path& dir);
void writeHashDbSeeds(const std::filesystem::path& dir);
void writeLoadUberObjectSeeds(const std::filesystem::path& dir);
void writeUberObjectStateSeeds(const std::filesystem::path& dir);
void writeCombatStateSeeds(const std::filesystem::path& dir);
void writeEnemyStateSeeds(const std::filesystem::path& dir);
void writeScriptStateSeeds(const std::filesystem::path& dir);
void writeObjectStateSeeds(const std::filesystem::path& dir);
void writeMachineStateSeeds(const std::filesystem::path& dir);
void writeShooterWeaponSeeds(const std::filesystem::path& dir);
void writeHostedTypeSeeds(const std::filesystem::path& dir);
void writeMeleeStateSeeds(const std::filesystem::path& dir);
void writePdaMapSeeds(const std::filesystem::path& dir);
void writeMapPreviewSeeds(const std::filesystem::path& dir);
void writeBreakableDataSeeds(const std::filesystem::path& dir);
void writeObjectsSeeds(const std::filesystem::path& dir);
void writeLoadLevelSeeds(const std::filesystem::path& dir);
void writeEnemyTypeSeeds(const std::filesystem::path& dir);
void writeNavMeshSeeds(const std::filesystem::path& dir);
void writeLoadDrmSceneSeeds(const std::filesystem::path& dir);
void writeLoadUnitCollisionSeeds(const std::filesystem::path& dir);
void writeLoadUiResourcesSeeds(const std::filesystem::path& dir);
void writeUiTextSeeds(const std::filesystem::path& dir);
void writeFxParseObjectSeeds(const std::filesystem::path& dir);
void writeFxLoadObjectSeeds(const std::filesystem::path& dir);
void writeFxReadEventsSeeds(const std::filesystem::path& dir);
void writeFxFilterResourceSeeds(const std::filesystem::path& dir);
void writeEffectRuntimeSeeds(const std::filesystem::path& dir);
void writeFsb4Seeds(const std::filesystem::path& dir);
void writeLoadBankSeeds(const std::filesystem::path& dir);
void writeGameSoundUnitsSeeds(const std::filesystem::path& dir);
void writeMulSeeds(const std::filesystem::path& dir);
void writeMusSeeds(const std::filesystem::path& dir);
void writeCineStreamSeeds(const std::filesystem::path& dir);
void writeCinematicSetupSeeds(const std::filesystem::path& dir);
void writeMovieSubtitlesSeeds(const std::filesystem::path& dir);
void writeGlobalAnimInfoSeeds(const std::filesystem::path& dir);
void writePlexSeeds(const std::filesystem::path& dir);
void writeReadProgramSeeds(const std::filesystem::path& dir);
void writeRunProgramSeeds(const std::filesystem::path& dir);
void writeReadGraphRecordSeeds(const std::filesystem::path& dir);
void writeCreateObjectSeeds(const std::filesystem::path& dir);
void writeNativeCallSeeds(const std::filesystem::path& dir);
void writeUpdateManifestSeeds(const std::filesystem::path& dir);
void writeUpdateVersionSeeds(const std::filesystem::path& dir);
void writeLoadUnitSeeds(const std::filesystem::path& dir);
void writeLoadBendTypeSeeds(const std::filesystem::path& dir);
void writeLoadGrappleObjectSeeds(const std::filesystem::path& dir);
void writeUpdateJournalSeeds(const std::filesystem::path& dir);
void writeUpdateDesktopEntrySeeds(const std::filesystem::path& dir);
void writeUpdateHexKeySeeds(const std::filesystem::path& dir);
void writeLoadObjectPhysicsSeeds(const std::filesystem::path& dir);
void writeLoadBikePhysicsSeeds(const std::filesystem::path& dir);
void writeLoadOutfitSeeds(const std::filesystem::path& dir);
void writeLoadObjectDrmSeeds(const std::filesystem::path& dir);
void writeParseViewerCommandLineSeeds(const std::filesystem::path& dir);
void writeLoadRagdollSeeds(const std::filesystem::path& dir);
void writeRestorePhysicsStateSeeds(const std::filesystem::path& dir);
void writeLauncherScanSummarySeeds(const std::filesystem::path& dir);
void writeCollectAllShadersSeeds(const std::filesystem::path& dir);
void writeParseSaveFileSeeds(const std::filesystem::path& dir);
void writeReadProfileSeeds(const std::filesystem::path& dir);
void writeReadVec3Seeds(const std::filesystem::path& dir);
void writeResolveMarkupRefSeeds(const std::filesystem::path& dir);
void writeGearMeshesSeeds(const std::filesystem::path& dir);
void writeMeshTagsSeeds(const std::filesystem::path& dir);
void writeApplyCinematicEndSeeds(const std::filesystem::path& dir);
void writePadshockLibrarySeeds(const std::filesystem::path& dir);
void writeCameraShakesSeeds(const std::filesystem::path& dir);
void writeGeneralBankListsSeeds(const std::filesystem::path& dir);
void writePlayerTickSeeds(const std::filesystem::path& dir);
void writePlayerControllerSeeds(const std::filesystem::path& dir);
void writeTraversalMarkupSeeds(const std::filesystem::path& dir);
void writeWorldSnapshotSeeds(const std::filesystem::path& dir);
void writeLoadFromSlotSeeds(const std::filesystem::path& dir);
void writeUnitLoadTicksSeeds(const std::filesystem::path& dir);
} // namespace qz::fuzzseeds

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz-fuzz-seeds OUTDIR\n");
        return 2;
    }
    using namespace qz::fuzzseeds;
    const std::pair<const char*, SeedWriter> writers[] = {
        {"locals_bin", writeLocalsBinSeeds},
        {"pcd9", writePcd9Seeds},
        {"shader_lib", writeShaderLibSeeds},
        {"light_record", writeLightRecordSeeds},
        {"drm", writeDrmSeeds},
        {"archive_index", writeArchiveIndexSeeds},
        {"parse_shader", writeParseShaderSeeds},
        {"disassemble_shader", writeParseShaderSeeds},
        {"translate_shader", writeParseShaderSeeds},
        {"decode_clip", writeDecodeClipSeeds},
        {"load_settings", writeLoadSettingsSeeds},
        {"pe_reader", writePeReaderSeeds},
        {"hashdb", writeHashDbSeeds},
        {"load_uber_object", writeLoadUberObjectSeeds},
        {"uber_object_state", writeUberObjectStateSeeds},
        {"combat_state", writeCombatStateSeeds},
        {"enemy_state", writeEnemyStateSeeds},
        {"shooter_weapon", writeShooterWeaponSeeds},
        {"hosted_type", writeHostedTypeSeeds},
        {"melee_state", writeMeleeStateSeeds},
        {"pda_map", writePdaMapSeeds},
        {"map_preview", writeMapPreviewSeeds},
        {"script_state", writeScriptStateSeeds},
        {"object_state", writeObjectStateSeeds},
        {"machine_state", writeMachineStateSeeds},

        {"player_controller", writePlayerControllerSeeds},
        {"world_snapshot", writeWorldSnapshotSeeds},
        {"load_from_slot", writeLoadFromSlotSeeds},
        {"unit_load_ticks", writeUnitLoadTicksSeeds},
        {"load_vehicles", writeLoadVehiclesSeeds},
        {"load_breakable_data", writeBreakableDataSeeds},
        {"load_objects", writeObjectsSeeds},
        {"load_level", writeLoadLevelSeeds},
        {"enemy_type", writeEnemyTypeSeeds},
        {"nav_mesh", writeNavMeshSeeds},
        {"load_drm_scene", writeLoadDrmSceneSeeds},
        {"load_unit_collision", writeLoadUnitCollisionSeeds},
        {"load_ui_resources", writeLoadUiResourcesSeeds},
        {"ui_text", writeUiTextSeeds},
        {"fx_parse_object", writeFxParseObjectSeeds},
        {"fx_load_object", writeFxLoadObjectSeeds},
        {"fx_read_events", writeFxReadEventsSeeds},
        {"fx_filter_resource", writeFxFilterResourceSeeds},
        {"effect_runtime", writeEffectRuntimeSeeds},
        {"parse_fsb4", writeFsb4Seeds},
        {"load_bank", writeLoadBankSeeds},
        {"game_sound_units", writeGameSoundUnitsSeeds},
        {"parse_mul", writeMulSeeds},
        {"parse_mus", writeMusSeeds},
        {"sound_table", writePlexSeeds},
        {"render_plex", writePlexSeeds},
        {"read_program", writeReadProgramSeeds},
        {"run_program", writeRunProgramSeeds},
        {"read_graph_record", writeReadGraphRecordSeeds},
        {"create_object", writeCreateObjectSeeds},
        {"native_calls", writeNativeCallSeeds},
        {"update_manifest", writeUpdateManifestSeeds},
        {"update_version", writeUpdateVersionSeeds},
        {"update_journal", writeUpdateJournalSeeds},
        {"update_desktop_entry", writeUpdateDesktopEntrySeeds},
        {"update_hex_key", writeUpdateHexKeySeeds},
        {"load_object_physics", writeLoadObjectPhysicsSeeds},
        {"load_bike_physics", writeLoadBikePhysicsSeeds},
        {"load_outfit", writeLoadOutfitSeeds},
        {"load_object_drm", writeLoadObjectDrmSeeds},
        {"parse_viewer_command_line", writeParseViewerCommandLineSeeds},
        {"load_ragdoll", writeLoadRagdollSeeds},
        {"restore_physics_state", writeRestorePhysicsStateSeeds},
        {"launcher_scan_summary", writeLauncherScanSummarySeeds},
        {"collect_all_shaders", writeCollectAllShadersSeeds},
        {"load_unit", writeLoadUnitSeeds},
        {"load_bend_type", writeLoadBendTypeSeeds},
        {"load_grapple_object", writeLoadGrappleObjectSeeds},
        {"cine_stream", writeCineStreamSeeds},
        {"movie_subtitles", writeMovieSubtitlesSeeds},
        {"global_anim_info", writeGlobalAnimInfoSeeds},
        {"parse_save_file", writeParseSaveFileSeeds},
        {"read_profile", writeReadProfileSeeds},
        {"read_vec3", writeReadVec3Seeds},
        {"resolve_markup_ref", writeResolveMarkupRefSeeds},
        {"load_runtime", writeLoadRuntimeSeeds},
        {"gear_meshes", writeGearMeshesSeeds},
        {"mesh_tags", writeMeshTagsSeeds},
        {"apply_cinematic_end", writeApplyCinematicEndSeeds},
        {"parse_padshock_library", writePadshockLibrarySeeds},
        {"parse_camera_shakes", writeCameraShakesSeeds},
        {"general_bank_lists", writeGeneralBankListsSeeds},
        {"parse_input_recording", writeInputRecordingSeeds},
        {"parse_input_script", writeInputScriptSeeds},
        {"load_scenario", writeLoadScenarioSeeds},
        {"parse_autopilot_plan", writeAutopilotPlanSeeds},
        {"player_tick", writePlayerTickSeeds},
        {"traversal_markup", writeTraversalMarkupSeeds},
        {"cinematic_setup", writeCinematicSetupSeeds},
        {nullptr, nullptr},
    };
    const std::filesystem::path out = argv[1];
    for (const auto& [name, writer] : writers) {
        if (!name) continue;
        std::filesystem::create_directories(out / name);
        writer(out / name);
    }
    return 0;
}
