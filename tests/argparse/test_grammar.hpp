/*
 * Builds a constant command tree from the leaves up: argument arrays come first, then the commands
 * that take them, and finally root, which tests hand to the parser. An array has to be defined
 * above the command that uses it. Being inline constexpr, the tree can be included in several test
 * files without clashing definitions.
 */
#pragma once
// A small grammar of the tests' own ("depot"), with one of each feature the engine
// supports: an alias, a hidden command, a required-subcommand level, defaults, a
// short+long option, typed numbers, a list positional and an exclusive group.

#include <string_view>

#include "argparse/definition.hpp"

namespace argparse = corvane::argparse;

namespace depot {

using argparse::Action;
using argparse::Alias;
using argparse::Arg;
using argparse::ArgGroup;
using argparse::Command;
using argparse::ValueCount;
using argparse::ValueType;

// Order matters: positionals fill in turn, so "store box top" sets name to box and shelf to top.
inline constexpr Arg store_args[] = {
    Arg::positional("name", "NAME").with_required().with_help("Parcel name"),
    Arg::positional("shelf", "SHELF").with_default("main"),
    Arg::flag("fragile", "fragile", "FRAGILE").with_help("Handle with care"),
    Arg::option("weight", "weight", "WEIGHT")
        .with_type(ValueType::U64)
        .with_default("1")
        .with_help("Weight in grams"),
    Arg::option("label", "label", "LABEL").with_short('l').with_help("Label to print"),
    Arg::option("count", "count", "COUNT").with_type(ValueType::U32),
};
// Members are identifiers, not long option names, and need to stay in step with store_args.
inline constexpr std::string_view store_members[] = {"name",   "shelf", "fragile",
                                                     "weight", "label", "count"};
inline constexpr Alias store_aliases[] = {{"put", false}};

// The list takes all words after its first value, options included, so a positional placed behind
// it could not be reached.
inline constexpr Arg notes_args[] = {
    Arg::positional("owner", "OWNER").with_required(),
    Arg::positional("text", "TEXT")
        .with_action(Action::Append)
        .with_count(1, ValueCount::unbounded),
};

inline constexpr std::string_view pick_members[] = {"left", "right"};
inline constexpr Arg pick_args[] = {
    Arg::flag("left", "left", "LEFT"),
    Arg::flag("right", "right", "RIGHT"),
};

inline constexpr Arg open_args[] = {
    Arg::positional("id", "ID").with_required(),
    Arg::option("limit", "limit", "LIMIT").with_type(ValueType::U64),
};
// Unlike in "open", id is optional here: "crate seal" parses and leaves it without a value.
inline constexpr Arg seal_args[] = {
    Arg::positional("id", "ID"),
    Arg::flag("all", "all", "ALL"),
};
inline constexpr Command crate_commands[] = {
    Command("open").with_about("Open a crate").with_args(open_args),
    Command("seal").with_about("Seal one crate or all").with_args(seal_args),
};
// The identifier has an underscore and the long name a hyphen: users type --dry-run, code takes
// "dry_run".
inline constexpr Arg crate_args[] = {
    Arg::flag("dry_run", "dry-run", "DRY_RUN").with_help("Only say what would happen"),
};

// "crate" sets both empty-input rules: alone it gives HelpOnEmpty, but "crate --dry-run" is no
// longer empty and gives NoSubcommand.
inline constexpr Command commands[] = {
    Command("store")
        .with_about("Store a parcel")
        .with_group(ArgGroup{"Store", store_members})
        .with_args(store_args)
        .with_aliases(store_aliases),
    Command("notes").with_about("Write notes about an owner").with_args(notes_args),
    Command("ghost").with_about("Hidden: never listed").with_hidden(),
    Command("pick")
        .with_about("Pick exactly one side")
        .with_group(ArgGroup{"Pick", pick_members, /*multiple=*/false, /*required=*/true})
        .with_args(pick_args),
    Command("crate")
        .with_about("Crate commands")
        .with_long_about("Crate commands.\nEvery crate has an ID.")
        .with_args(crate_args)
        .with_subcommands(crate_commands)
        .with_subcommand_required()
        .with_help_when_empty(),
};

inline constexpr Command root =
    Command("depot").with_about("Keeps parcels").with_subcommands(commands).with_help_when_empty();

}  // namespace depot
