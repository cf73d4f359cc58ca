// The small-network, dialog-model and behaviour-tree built-ins. Their objects live in
// process-wide tables (a handle is an index; nothing is ever removed), each
// under its own lock, so isolates never use one object at once.
#include <cmath>
#include <optional>

#include "builtins/game/ai_table.h"
#include "builtins/game/game_args.h"
#include "game/behavior_tree.h"
#include "game/dense_net.h"
#include "game/dialog_corpus.h"
#include "game/dialog_model.h"
#include "text/utf8.h"
#include "runtime/args.h"
#include "runtime/builtin_fns.h"
#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "runtime/interpreter.h"

namespace tovu::runtime {
namespace {

// The table is created on the first call, and C++ makes that initialization thread-safe. Keeping
// it inside a function also avoids any dependence on the order in which globals are set up.
AiTable<game::DenseNet>& nn_networks() {
    static AiTable<game::DenseNet> t;
    return t;
}

AiTable<game::BehaviorTree>& bt_trees() {
    static AiTable<game::BehaviorTree> t;
    return t;
}

std::uint64_t nn_table_insert(game::DenseNet net) { return nn_networks().insert(std::move(net)); }

// A handle as the program sees it: no handle is -1.
Value ai_handle_value(std::uint64_t handle) {
    // Handles count up from 0, so -1 can never be mistaken for a real one.
    return Value::number(handle == kNoHandle ? -1.0 : static_cast<double>(handle));
}

// A missing handle reads as -1, which AiTable::with refuses before it takes the lock. The built-in
// then answers its fallback value instead of raising an error.
double ai_handle(const Args& args) { return game_arg_f64(args, 0, -1.0); }

}  // namespace

// Both arguments are checked before anything is built. A refused size and an unusable table both
// answer -1.
BuiltinResult builtin_nn_new(Interpreter&, Args& args) {
    auto inputs = arg_count(args, 0, 1);
    if (!inputs) return inputs.take_flow();
    auto seed = arg_count(args, 1, 1);
    if (!seed) return seed.take_flow();
    // The padded input is held whole: an input size beyond what any network
    // may hold is refused instead of exhausting memory on the first pass.
    if (inputs.value() > game::DenseNet::kMaxWeights) return Value::number(-1);
    return ai_handle_value(nn_table_insert(game::DenseNet(inputs.value(), seed.value())));
}

// Answers unit in every case: the result of add_layer and an unknown handle are both dropped, so
// the program gets no sign that a layer was not added.
BuiltinResult builtin_nn_dense(Interpreter&, Args& args) {
    auto size = arg_count(args, 1, 1);
    if (!size) return size.take_flow();
    const game::Activation act = game::activation_from_name(arg_text(args, 2, "relu"));
    // A size of 0 becomes 1, so a layer has at least one output.
    const std::uint64_t out = std::max<std::uint64_t>(size.value(), 1);
    nn_networks().with(ai_handle(args), false, [&](game::DenseNet& n) { return n.add_layer(out, act); });
    return Value::unit();
}

// The input list is converted before the table is locked, so the lock covers only the forward
// pass. An unknown handle gives an empty list.
BuiltinResult builtin_nn_forward(Interpreter&, Args& args) {
    const std::vector<float> input = game_arg_floats(args, 1);
    std::vector<float> out = nn_networks().with(ai_handle(args), std::vector<float>{},
                                                [&](game::DenseNet& n) { return n.forward(input); });
    return game_number_list(out);
}

// Does one training step and answers its loss. An unknown handle answers 0 as well, so a zero loss
// alone does not show that a step ran.
BuiltinResult builtin_nn_train(Interpreter&, Args& args) {
    auto rate = arg_number(args, 3, 0.01);
    if (!rate) return rate.take_flow();
    const std::vector<float> input = game_arg_floats(args, 1), target = game_arg_floats(args, 2);
    const float r = static_cast<float>(rate.value());
    const float loss = nn_networks().with(ai_handle(args), 0.0f,
                                          [&](game::DenseNet& n) { return n.train_step(input, target, r); });
    return Value::number(loss);
}

BuiltinResult builtin_nn_save(Interpreter&, Args& args) {
    const std::string path = arg_text(args, 1, "model.tnn");
    // The network is turned into bytes under the lock, but the file is written after it is
    // released, so a slow disk does not hold up other network calls. The optional tells an unknown
    // handle apart from a network that was saved.
    std::optional<std::string> bytes = nn_networks().with(
        ai_handle(args), std::optional<std::string>{}, [](game::DenseNet& n) { return std::optional(n.to_tnn1()); });
    if (!bytes) return Value::boolean(false);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    return Value::boolean(platform::write_file_atomic(path, {data, bytes->size()}) == 0);
}

// Each successful load adds a new network, so loading one file twice gives two handles that train
// independently. An unreadable file and bytes that do not parse both answer -1.
BuiltinResult builtin_nn_load(Interpreter&, Args& args) {
    // The shift gives 1,073,741,824 bytes as the limit handed to the file reader.
    constexpr std::size_t kMaxNetworkFile = std::size_t{1} << 30;
    platform::FileReadResult file = platform::read_file(arg_text(args, 0, "model.tnn"), kMaxNetworkFile);
    if (!file.ok()) return Value::number(-1);
    std::optional<game::DenseNet> net = game::DenseNet::from_tnn1(file.bytes);
    if (!net) return Value::number(-1);
    return ai_handle_value(nn_table_insert(std::move(*net)));
}

// The text is parsed before the table is touched, so a tree that does not parse uses up no handle
// and answers -1.
BuiltinResult builtin_bt_build(Interpreter&, Args& args) {
    std::optional<game::BehaviorTree> tree = game::BehaviorTree::parse(arg_text(args, 0));
    if (!tree) return Value::number(-1);
    return ai_handle_value(bt_trees().insert(std::move(*tree)));
}

// Sets a named fact on the tree; builtin_bt_tick works on the same object, so a program sets its
// facts before the tick that should see them.
BuiltinResult builtin_bt_set(Interpreter&, Args& args) {
    auto value = arg_number(args, 2, 0);
    if (!value) return value.take_flow();
    const std::string name = arg_text(args, 1);
    const float v = static_cast<float>(value.value());
    // The 0 serves only to give with() a result type; nothing reads it.
    bt_trees().with(ai_handle(args), 0, [&](game::BehaviorTree& t) {
        t.set_fact(name, v);
        return 0;
    });
    return Value::unit();
}

// Answers the text that tick() returns, or an empty text for an unknown handle.
BuiltinResult builtin_bt_tick(Interpreter&, Args& args) {
    return Value::str(bt_trees().with(ai_handle(args), std::string(), [](game::BehaviorTree& t) { return t.tick(); }));
}

// Answers 1 or 0; an unknown handle looks the same as a false status.
BuiltinResult builtin_bt_status(Interpreter&, Args& args) {
    return Value::number(bt_trees().with(ai_handle(args), 0.0, [](game::BehaviorTree& t) { return t.status() ? 1.0 : 0.0; }));
}

}  // namespace tovu::runtime

// ---- dialog models ----

namespace tovu::runtime {
namespace {

AiTable<game::DialogModel>& dialog_models() {
    static AiTable<game::DialogModel> t;
    return t;
}

std::uint64_t dialog_table_insert(game::DialogModel model) { return dialog_models().insert(std::move(model)); }

// NaN is tested first because it has no meaningful index, and it becomes 1. Zero is raised to 1
// too, so no size, word limit or epoch count made here is ever 0.
std::uint64_t ai_count_at_least_one(const Args& args, std::size_t i, double def) {
    const double v = game_arg_f64(args, i, def);
    return std::isnan(v) ? 1 : std::max<std::uint64_t>(game_index(v), 1);
}

}  // namespace

BuiltinResult builtin_dialog_new(Interpreter&, Args& args) {
    // This pass only checks that the four arguments are numbers and returns the error flow of the
    // first that is not. The values are read below with their real defaults: 3, 32, 64 and 1.
    for (std::size_t i = 0; i < 4; ++i)
        if (auto n = arg_number(args, i, 0); !n) return n.take_flow();
    const std::uint64_t context = ai_count_at_least_one(args, 0, 3);
    const std::uint64_t dim = ai_count_at_least_one(args, 1, 32);
    const std::uint64_t hidden = ai_count_at_least_one(args, 2, 64);
    // The seed skips the at-least-one rule of the sizes, since 0 is a usable seed.
    const std::uint64_t seed = game_index(game_arg_f64(args, 3, 1));
    // Sizes whose context window or hidden layer could not be held are
    // refused rather than failing later, in training, for want of memory.
    if (!game::DialogModel::sizes_fit(context, dim, hidden)) return Value::number(-1);
    return ai_handle_value(dialog_table_insert(game::DialogModel(context, dim, hidden, seed)));
}

// Generates the reply under the table's lock, so other dialog calls wait until it is done, even
// those for a different model. An unknown handle gives an empty text.
BuiltinResult builtin_dialog_say(Interpreter&, Args& args) {
    for (std::size_t i : {2, 3})
        if (auto n = arg_number(args, i, 0); !n) return n.take_flow();
    const std::string prompt = arg_text(args, 1);
    const std::uint64_t max_words = ai_count_at_least_one(args, 2, 24);
    const float temperature = game_arg_f32(args, 3, 0.8f);
    return Value::str(dialog_models().with(ai_handle(args), std::string(), [&](game::DialogModel& m) {
        return m.generate(prompt, max_words, temperature);
    }));
}

// Adds the text to the model's material and answers unit, whether or not the handle was known.
BuiltinResult builtin_dialog_learn(Interpreter&, Args& args) {
    const std::string text = arg_text(args, 1);
    dialog_models().with(ai_handle(args), 0, [&](game::DialogModel& m) {
        m.learn(text);
        return 0;
    });
    return Value::unit();
}

// All epochs run inside a single with() call, so a long training blocks each other dialog model
// for its whole length; networks and trees have their own locks and go on. An unknown handle
// answers 0.
BuiltinResult builtin_dialog_train(Interpreter&, Args& args) {
    for (std::size_t i : {1, 2})
        if (auto n = arg_number(args, i, 0); !n) return n.take_flow();
    const std::uint64_t epochs = ai_count_at_least_one(args, 1, 20);
    const float rate = game_arg_f32(args, 2, 0.1f);
    return Value::number(dialog_models().with(ai_handle(args), 0.0f, [&](game::DialogModel& m) { return m.train(epochs, rate); }));
}

constexpr std::size_t kMaxDialogFile = std::size_t{1} << 30;

// Teaches an existing model from a corpus file, unlike builtin_dialog_load_model, which creates a
// model. The file is read, checked as UTF-8 and parsed before the lock is taken; only the learning
// runs under it.
BuiltinResult builtin_dialog_load(Interpreter&, Args& args) {
    platform::FileReadResult file = platform::read_file(arg_text(args, 1), kMaxDialogFile);
    if (!file.ok() || !text::utf8_valid(file.bytes)) return Value::number(-1);
    const game::DialogCorpus corpus = game::dialog_corpus_parse(file.bytes);
    // The fallback is written as -1.0 because its type fixes the result type of with(); the count
    // is cast to double to match.
    return Value::number(dialog_models().with(ai_handle(args), -1.0, [&](game::DialogModel& m) {
        return static_cast<double>(game::dialog_learn_all(m, corpus));
    }));
}

// Here the file is written inside the lock, unlike in builtin_nn_save, so other dialog calls wait
// for the disk. False stands for an unknown handle as well as a failed write.
BuiltinResult builtin_dialog_save(Interpreter&, Args& args) {
    const std::string path = arg_text(args, 1, "model.tlm");
    return Value::boolean(dialog_models().with(ai_handle(args), false, [&](game::DialogModel& m) {
        const std::string bytes = m.save();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return platform::write_file_atomic(path, {data, bytes.size()}) == 0;
    }));
}

// Restores a model from the bytes builtin_dialog_save writes and registers it under a new handle;
// models already in the table are not changed.
BuiltinResult builtin_dialog_load_model(Interpreter&, Args& args) {
    platform::FileReadResult file = platform::read_file(arg_text(args, 0, "model.tlm"), kMaxDialogFile);
    if (!file.ok()) return Value::number(-1);
    std::optional<game::DialogModel> m = game::DialogModel::load(file.bytes);
    if (!m) return Value::number(-1);
    return ai_handle_value(dialog_table_insert(std::move(*m)));
}

}  // namespace tovu::runtime
