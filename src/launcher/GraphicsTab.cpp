// The Graphics tab: display settings and the `graphics` object.
#include "launcher/FormWidgets.h"
#include "launcher/Launcher.h"
#include "launcher/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSize>
#include <QSpinBox>

#include <array>

namespace qz::launcher {
namespace {

using app::Settings;

constexpr std::array<Choice, 3> kRenderers = {{
    {"Auto (Vulkan, else OpenGL)", "auto"}, {"Vulkan", "vulkan"}, {"OpenGL 4.6", "opengl"}}};
constexpr std::array<Choice, 2> kPresets = {{{"Enhanced", "enhanced"}, {"Original (purist)", "original"}}};
constexpr std::array<Choice, 4> kRtModes = {{{"Auto: shadows on capable GPUs", "auto"},
                                             {"Off", "off"},
                                             {"Shadows", "shadows"},
                                             {"Shadows + water reflections", "full"}}};
constexpr std::array<Choice, 3> kRtQualities = {
    {{"Low (1 ray/pixel)", "low"}, {"Medium (2 rays/pixel)", "medium"}, {"High (4 rays/pixel)", "high"}}};
constexpr std::array<Choice, 3> kWater = {{{"Preset default", "auto"}, {"Enhanced", "enhanced"}, {"Original", "original"}}};
constexpr std::array<Choice, 3> kWaterDetail = {
    {{"Preset default (high)", "auto"}, {"High", "high"}, {"Standard", "standard"}}};
constexpr std::array<Choice, 8> kWaterColors = {{{"Per chapter (auto)", "auto"},
                                                 {"Original (the level's own)", "original"},
                                                 {"Emerald coast", "emerald"},
                                                 {"Coral lagoon", "coral_lagoon"},
                                                 {"Pelagic cobalt", "pelagic_cobalt"},
                                                 {"Mineral jade", "mineral_jade"},
                                                 {"Subpolar slate", "subpolar_slate"},
                                                 {"Clear pool", "clear"}}};
constexpr std::array<Choice, 5> kAtmospheres = {{{"Preset default (medium)", "auto"},
                                                 {"Off", "off"},
                                                 {"Low: height fog", "low"},
                                                 {"Medium: + sun shafts", "medium"},
                                                 {"High: finer shafts", "high"}}};
constexpr std::array<Choice, 4> kWeather = {{{"Preset default (level's rain / snow)", "auto"},
                                             {"Off", "off"},
                                             {"Always rain", "rain"},
                                             {"Always snow", "snow"}}};
constexpr std::array<Choice, 2> kTonemaps = {{{"Original", "original"}, {"AgX (Oklab, filmic)", "agx"}}};
constexpr std::array<Choice, 2> kUpscalers = {{{"Off (native)", "off"}, {"AMD FSR 3.1 (Vulkan)", "fsr"}}};
constexpr std::array<Choice, 5> kFsrQualities = {{{"Native AA", "native"},
                                                  {"Quality (1.5x)", "quality"},
                                                  {"Balanced (1.7x)", "balanced"},
                                                  {"Performance (2x)", "performance"},
                                                  {"Ultra performance (3x)", "ultra_performance"}}};
constexpr std::array<QSize, 5> kResolutions = {{{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}};
constexpr std::array<int, 4> kMsaaCounts = {1, 2, 4, 8};

QComboBox* named(QComboBox* combo, const char* name) {
    combo->setObjectName(name);
    return combo;
}

QDoubleSpinBox* decimalSpin(double low, double high, double step, const char* name) {
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setDecimals(2);
    return spin;
}

/// A setting shown and compared through `get`; `show` puts a value into its control.
template <typename Get, typename Show> FieldView view(Get get, Show show) {
    return {[get](const Settings& a, const Settings& b) { return get(a) != get(b); },
            [get, show](const Settings& s) { show(get(s)); }};
}

/// The check boxes whose unset state means on exactly when `rt` is "full".
void showDerived(QCheckBox* box, std::optional<bool> value, const std::string& rt) {
    box->setChecked(value.value_or(rt == "full"));
}

std::optional<bool> derivedValue(const QCheckBox* box, bool full) {
    if (box->isChecked() == full) return std::nullopt;
    return box->isChecked();
}

void showReflections(QCheckBox* box, std::optional<bool> value) {
    box->setCheckState(!value ? Qt::PartiallyChecked : *value ? Qt::Checked : Qt::Unchecked);
}

} // namespace

QWidget* Launcher::buildGraphicsTab() {
    auto& g = graphics_;
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);

    g.renderer = named(choiceCombo(kRenderers, settings.renderer), "renderer");
    form->addRow("Renderer", g.renderer);

    auto* sizeRow = new QHBoxLayout;
    g.width = new QSpinBox;
    g.width->setObjectName("width");
    g.width->setRange(320, 16384);
    g.height = new QSpinBox;
    g.height->setObjectName("height");
    g.height->setRange(200, 16384);
    g.resolutionPresets = named(new QComboBox, "resolutionPresets");
    g.resolutionPresets->addItem("Presets…");
    for (const QSize& size : kResolutions)
        g.resolutionPresets->addItem(QString("%1 × %2").arg(size.width()).arg(size.height()), size);
    connect(g.resolutionPresets, &QComboBox::activated, this, [this](int index) {
        const QVariant data = graphics_.resolutionPresets->itemData(index);
        if (!data.isValid()) return;
        const QSize size = data.toSize();
        if (size.width() < 0 || size.height() < 0) return;
        graphics_.width->setValue(size.width());
        graphics_.height->setValue(size.height());
    });
    sizeRow->addWidget(g.width);
    sizeRow->addWidget(new QLabel("×"));
    sizeRow->addWidget(g.height);
    sizeRow->addWidget(g.resolutionPresets);
    sizeRow->addStretch();
    form->addRow("Resolution", sizeRow);

    g.fullscreen = namedCheckBox("Fullscreen", "fullscreen");
    form->addRow(QString(), g.fullscreen);
    g.fov = decimalSpin(30, 120, 1, "fov");
    g.fov->setSuffix("°");
    form->addRow("Field of view", g.fov);
    g.vsync = namedCheckBox("VSync", "vsync");
    form->addRow(QString(), g.vsync);
    // The start level is the form's alone: a save never takes it over from
    // the file, so it has no view below.
    g.drm = new QLineEdit(qs(settings.drm));
    g.drm->setObjectName("drm");
    g.drm->setPlaceholderText("e.g. pc-w\\vessra.drm or pc-w\\l4_pool.drm (empty: placeholder scene)");
    form->addRow("Start level (DRM)", g.drm);
    form->addRow(new QLabel("<b>Graphics</b>"));

    const app::GraphicsSettings& gs = settings.graphics;
    g.preset = named(choiceCombo(kPresets, gs.preset), "preset");
    form->addRow("Preset", g.preset);
    g.rt = named(choiceCombo(kRtModes, gs.rt), "rt");
    form->addRow("Ray tracing", g.rt);
    g.rtQuality = named(choiceCombo(kRtQualities, gs.rtQuality), "rtQuality");
    form->addRow("RT quality", g.rtQuality);
    g.rtLights = namedCheckBox("Local-light shadows (flashlight, fires)", "rtLights");
    g.rtLights->setToolTip("Ray-traced shadows of the original's shadow-casting point / spot lights; default on with "
                           "\"Shadows + water reflections\"");
    form->addRow(QString(), g.rtLights);
    g.rtReflections = namedCheckBox("RT reflections (water; partial = with Full)", "rtReflections");
    g.rtReflections->setTristate(true);
    form->addRow(QString(), g.rtReflections);
    g.rtAo = namedCheckBox("RT ambient occlusion", "rtAo");
    form->addRow(QString(), g.rtAo);
    g.rtGi = namedCheckBox("RT sun bounce (global illumination)", "rtGi");
    form->addRow(QString(), g.rtGi);

    g.msaa = named(new QComboBox, "msaa");
    g.msaa->addItem("Preset default", 0);
    for (int count : kMsaaCounts) g.msaa->addItem(QString("%1x").arg(count), count);
    form->addRow("MSAA", g.msaa);
    g.shadows = named(triStateCombo(gs.shadows), "shadows");
    form->addRow("Sun shadows", g.shadows);
    g.shaders = named(new QComboBox, "shaders");
    g.shaders->addItem("Original CRD shaders");
    g.shaders->addItem("Generic");
    form->addRow("Shaders", g.shaders);
    g.water = named(choiceCombo(kWater, gs.water), "water");
    form->addRow("Water", g.water);
    g.waterDetail = named(choiceCombo(kWaterDetail, gs.waterDetail), "waterDetail");
    form->addRow("Water detail", g.waterDetail);
    g.waterColor = named(choiceCombo(kWaterColors, gs.waterColor), "waterColor");
    form->addRow("Water colour", g.waterColor);
    g.atmosphere = named(choiceCombo(kAtmospheres, gs.atmosphere), "atmosphere");
    form->addRow("Atmosphere", g.atmosphere);
    g.lightShafts = named(triStateCombo(gs.lightShafts), "lightShafts");
    form->addRow("Sun shafts", g.lightShafts);
    g.cineDof = named(triStateCombo(gs.cineDof), "cineDof");
    form->addRow("Cutscene depth of field", g.cineDof);
    g.weather = named(choiceCombo(kWeather, gs.weather), "weather");
    form->addRow("Weather", g.weather);
    g.tonemap = named(choiceCombo(kTonemaps, gs.tonemap), "tonemap");
    form->addRow("Tone mapping", g.tonemap);
    g.brightness = decimalSpin(0.5, 2.0, 0.05, "brightness");
    form->addRow("Brightness", g.brightness);
    g.upscaler = named(choiceCombo(kUpscalers, gs.upscaler), "upscaler");
    form->addRow("Upscaler", g.upscaler);
    g.fsrQuality = named(choiceCombo(kFsrQualities, gs.fsrQuality), "fsrQuality");
    form->addRow("FSR quality", g.fsrQuality);
    g.sharpness = decimalSpin(0, 1, 0.05, "sharpness");
    form->addRow("FSR sharpness", g.sharpness);
    g.frameGeneration = namedCheckBox("Frame generation", "frameGeneration");
    form->addRow(QString(), g.frameGeneration);
    g.antiLag = namedCheckBox("AMD Anti-Lag (Vulkan)", "antiLag");
    g.antiLag->setToolTip("Lower input latency: VK_AMD_anti_lag (Mesa's anti-lag layer on RADV). No effect elsewhere.");
    form->addRow(QString(), g.antiLag);
    form->addRow(new QLabel("Like the original game's brightness option; 1.00 = neutral."));

    for (const FieldView& field : graphicsViews()) field.show(settings);

    const auto applyPreset = [this] {
        const bool enhanced = currentValue(graphics_.preset) == "enhanced";
        for (QWidget* w : std::initializer_list<QWidget*>{graphics_.rt, graphics_.rtQuality, graphics_.rtLights,
                                                          graphics_.rtReflections, graphics_.rtAo, graphics_.rtGi})
            w->setEnabled(enhanced);
    };
    const auto applyUpscaler = [this] {
        const bool fsr = currentValue(graphics_.upscaler) == "fsr";
        for (QWidget* w :
             std::initializer_list<QWidget*>{graphics_.fsrQuality, graphics_.sharpness, graphics_.frameGeneration})
            w->setEnabled(fsr);
    };
    applyPreset();
    applyUpscaler();
    connect(g.preset, &QComboBox::currentIndexChanged, this, applyPreset);
    connect(g.upscaler, &QComboBox::currentIndexChanged, this, applyUpscaler);

    // The form is taller than the window; it scrolls.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

std::vector<FieldView> Launcher::graphicsViews() {
    const GraphicsControls& g = graphics_;
    const auto combo = [](QComboBox* c) { return [c](const std::string& v) { selectData(c, qs(v)); }; };
    const auto tri = [](QComboBox* c) { return [c](std::optional<bool> v) { showTriState(c, v); }; };
    const auto check = [](QCheckBox* c) { return [c](bool v) { c->setChecked(v); }; };
    const auto spin = [](QSpinBox* c) { return [c](int v) { c->setValue(v); }; };
    const auto decimal = [](QDoubleSpinBox* c) { return [c](float v) { c->setValue(v); }; };
    const auto derived = [](QCheckBox* box, std::optional<bool> app::GraphicsSettings::*member) {
        return FieldView{[member](const Settings& a, const Settings& b) {
                             return a.graphics.*member != b.graphics.*member || a.graphics.rt != b.graphics.rt;
                         },
                         [box, member](const Settings& s) { showDerived(box, s.graphics.*member, s.graphics.rt); }};
    };
    return {
        view([](const Settings& s) { return s.renderer; }, combo(g.renderer)),
        view([](const Settings& s) { return s.width; }, spin(g.width)),
        view([](const Settings& s) { return s.height; }, spin(g.height)),
        view([](const Settings& s) { return s.fullscreen; }, check(g.fullscreen)),
        view([](const Settings& s) { return s.fov; }, decimal(g.fov)),
        view([](const Settings& s) { return s.vsync; }, check(g.vsync)),
        view([](const Settings& s) { return s.graphics.preset; }, combo(g.preset)),
        view([](const Settings& s) { return s.graphics.msaa; }, [c = g.msaa](int v) { selectData(c, v); }),
        view([](const Settings& s) { return s.graphics.rt; }, combo(g.rt)),
        view([](const Settings& s) { return s.graphics.rtQuality; }, combo(g.rtQuality)),
        view([](const Settings& s) { return s.graphics.shadows; }, tri(g.shadows)),
        derived(g.rtLights, &app::GraphicsSettings::rtLights),
        view([](const Settings& s) { return s.graphics.rtReflections; },
             [c = g.rtReflections](std::optional<bool> v) { showReflections(c, v); }),
        derived(g.rtAo, &app::GraphicsSettings::rtAo),
        derived(g.rtGi, &app::GraphicsSettings::rtGi),
        view([](const Settings& s) { return s.graphics.originalShaders; },
             [c = g.shaders](std::optional<bool> v) { c->setCurrentIndex(v == false ? 1 : 0); }),
        view([](const Settings& s) { return s.graphics.water; }, combo(g.water)),
        view([](const Settings& s) { return s.graphics.waterDetail; }, combo(g.waterDetail)),
        view([](const Settings& s) { return s.graphics.waterColor; }, combo(g.waterColor)),
        view([](const Settings& s) { return s.graphics.atmosphere; }, combo(g.atmosphere)),
        view([](const Settings& s) { return s.graphics.lightShafts; }, tri(g.lightShafts)),
        view([](const Settings& s) { return s.graphics.cineDof; }, tri(g.cineDof)),
        view([](const Settings& s) { return s.graphics.weather; }, combo(g.weather)),
        view([](const Settings& s) { return s.graphics.brightness; }, decimal(g.brightness)),
        view([](const Settings& s) { return s.graphics.tonemap; }, combo(g.tonemap)),
        view([](const Settings& s) { return s.graphics.upscaler; }, combo(g.upscaler)),
        view([](const Settings& s) { return s.graphics.fsrQuality; }, combo(g.fsrQuality)),
        view([](const Settings& s) { return s.graphics.sharpness; }, decimal(g.sharpness)),
        view([](const Settings& s) { return s.graphics.frameGeneration; }, check(g.frameGeneration)),
        view([](const Settings& s) { return s.graphics.antiLag; }, check(g.antiLag)),
    };
}

void Launcher::collectGraphics() {
    const auto& g = graphics_;
    settings.drm = utf8(g.drm->text().trimmed());
    settings.renderer = currentValue(g.renderer);
    settings.width = g.width->value();
    settings.height = g.height->value();
    settings.fullscreen = g.fullscreen->isChecked();
    settings.fov = float(g.fov->value());
    settings.vsync = g.vsync->isChecked();

    app::GraphicsSettings& gs = settings.graphics;
    gs.preset = currentValue(g.preset);
    gs.rt = gs.preset == "enhanced" ? currentValue(g.rt) : "auto";
    gs.rtQuality = currentValue(g.rtQuality);
    const bool full = gs.rt == "full";
    gs.rtLights = derivedValue(g.rtLights, full);
    const Qt::CheckState reflections = g.rtReflections->checkState();
    gs.rtReflections = reflections == Qt::PartiallyChecked ? std::nullopt : std::optional(reflections == Qt::Checked);
    gs.rtAo = derivedValue(g.rtAo, full);
    gs.rtGi = derivedValue(g.rtGi, full);
    gs.msaa = g.msaa->currentData().toInt();
    gs.shadows = triStateValue(g.shadows);
    gs.originalShaders = g.shaders->currentIndex() == 1 ? std::optional(false) : std::nullopt;
    gs.water = currentValue(g.water);
    gs.waterDetail = currentValue(g.waterDetail);
    gs.waterColor = currentValue(g.waterColor);
    gs.atmosphere = currentValue(g.atmosphere);
    gs.lightShafts = triStateValue(g.lightShafts);
    gs.cineDof = triStateValue(g.cineDof);
    gs.weather = currentValue(g.weather);
    gs.tonemap = currentValue(g.tonemap);
    gs.brightness = float(g.brightness->value());
    gs.upscaler = currentValue(g.upscaler);
    gs.fsrQuality = currentValue(g.fsrQuality);
    gs.sharpness = float(g.sharpness->value());
    gs.frameGeneration = g.frameGeneration->isChecked() && gs.upscaler == "fsr";
    gs.antiLag = g.antiLag->isChecked();
}

} // namespace qz::launcher
