/*
 * Turns an identity public key into an adjective and a noun by hashing a fixed label followed by
 * the key and using the first two digest bytes as list positions. The base64 entry normalises the
 * key and hands its bytes to the byte entry, which does the hashing. No randomness or stored state
 * takes part, so the same key gives the same words on each run. The provider for the comparison
 * status is also defined here, but nothing in this code fills it.
 */
#include "application/e2e/keys/key_nickname.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "application/e2e/keys/device_key_store.h"

namespace vantrel {

namespace {

// Every client of an account must use this label and these lists: the server keeps the
// nickname the publishing device computed and the other devices compare it with their own.
constexpr std::string_view kLabel = "vantrel-key-nick-v1|";
// Stops the build when an edit changes the label's length, 20 characters without a terminating
// zero. An edit that keeps the length still compiles, yet gives nearly every key a new nickname.
static_assert(kLabel.size() == 20);

// The position of a word is its meaning: digest byte 0 picks entry 0, "Amber", and byte 5 picks
// "Azure". Sorting the list, or inserting or removing a word, renames existing keys; the tail
// after "Zesty" is out of alphabetical order and has to stay so. The size matches the 256 values
// of a byte. A list that is too long does not compile, but one that is too short does, with empty
// words at its end.
const std::array<std::string_view, 256> kAdjectives = {
    "Amber", "Ancient", "Arctic", "Ashen", "Autumn", "Azure", "Bold", "Brave", "Breezy", "Bright", "Brisk",
    "Bronze", "Calm", "Candid", "Carmine", "Cedar", "Chalky", "Cheerful", "Clever", "Cobalt", "Copper",
    "Coral", "Cosmic", "Crimson", "Crisp", "Crystal", "Curious", "Dapper", "Daring", "Dawn", "Deep", "Dusky",
    "Dusty", "Eager", "Early", "Earthen", "Ebony", "Electric", "Elder", "Emerald", "Even", "Fabled", "Fair",
    "Faithful", "Fancy", "Fearless", "Feathered", "Fern", "Fiery", "Firm", "Flinty", "Floral", "Fluffy",
    "Flying", "Foggy", "Frosty", "Gentle", "Giant", "Gilded", "Glacial", "Glad", "Gleaming", "Glossy",
    "Golden", "Graceful", "Granite", "Grassy", "Great", "Green", "Grey", "Hardy", "Hazel", "Hidden", "Honest",
    "Humble", "Icy", "Indigo", "Iron", "Ivory", "Jade", "Jolly", "Jovial", "Keen", "Kind", "Lavender",
    "Leafy", "Lemon", "Light", "Lilac", "Limber", "Linen", "Lively", "Lofty", "Loyal", "Lucky", "Lunar",
    "Magic", "Majestic", "Maple", "Marble", "Mellow", "Merry", "Midnight", "Mighty", "Milky", "Mint", "Misty",
    "Modest", "Mossy", "Muddy", "Nimble", "Noble", "Northern", "Oaken", "Ocean", "Olive", "Onyx", "Opal",
    "Orange", "Pale", "Patient", "Pearl", "Pebbled", "Peppery", "Pine", "Placid", "Plain", "Plucky", "Polar",
    "Polished", "Proud", "Purple", "Quick", "Quiet", "Radiant", "Rainy", "Rapid", "Rare", "Regal", "Restful",
    "Rocky", "Rosy", "Royal", "Ruby", "Rugged", "Russet", "Rustic", "Sable", "Saffron", "Salty", "Sandy",
    "Sapphire", "Scarlet", "Serene", "Shady", "Sharp", "Shiny", "Silent", "Silken", "Silver", "Simple",
    "Sleek", "Sleepy", "Slender", "Smoky", "Smooth", "Snowy", "Soft", "Solar", "Solid", "Sonic", "Spare",
    "Sparkling", "Speckled", "Spicy", "Spotted", "Spring", "Starry", "Steady", "Steel", "Stony", "Stormy",
    "Striped", "Sturdy", "Sublime", "Summer", "Sunny", "Swift", "Tall", "Tame", "Tawny", "Teal", "Tender",
    "Thistle", "Thrifty", "Tidal", "Timber", "Tiny", "Topaz", "Tranquil", "Tropical", "True", "Tulip",
    "Twilight", "Umber", "Upbeat", "Valiant", "Velvet", "Verdant", "Vivid", "Wandering", "Warm", "Wary",
    "Waxen", "Wild", "Willow", "Windy", "Winter", "Wise", "Witty", "Wooden", "Woolly", "Young", "Zealous",
    "Zesty", "Agile", "Airy", "Balmy", "Blazing", "Blithe", "Bouncy", "Breezing", "Burly", "Cheery", "Civil",
    "Cozy", "Dainty", "Dreamy", "Elegant", "Fleet", "Gallant", "Hearty", "Jaunty", "Lush", "Nifty",
    "Peaceful", "Perky", "Rippling", "Sincere", "Spry", "Sunlit", "Tidy", "Vast", "Balanced", "Clear",
    "Hushed",
};
// Indexed by the second digest byte, under the same rule of fixed positions. Some words, such as
// "Cedar" and "Maple", stand in both lists, so a nickname may repeat one word; that is a valid
// result.
const std::array<std::string_view, 256> kNouns = {
    "Acorn", "Albatross", "Anchor", "Antelope", "Apple", "Arrow", "Aspen", "Aster", "Badger", "Bamboo",
    "Basil", "Bay", "Beacon", "Bear", "Beaver", "Bee", "Beech", "Bell", "Birch", "Bison", "Blossom",
    "Boulder", "Bramble", "Breeze", "Brook", "Buffalo", "Butterfly", "Cactus", "Camel", "Canyon", "Cardinal",
    "Caribou", "Castle", "Cedar", "Cheetah", "Cherry", "Chestnut", "Clover", "Cloud", "Cobra", "Comet",
    "Compass", "Condor", "Coral", "Cougar", "Cove", "Coyote", "Crane", "Creek", "Cricket", "Crow", "Crystal",
    "Cypress", "Daisy", "Deer", "Delta", "Dolphin", "Dove", "Dragon", "Drum", "Dune", "Eagle", "Elk", "Elm",
    "Ember", "Falcon", "Feather", "Fern", "Ferret", "Field", "Finch", "Fir", "Flame", "Flint", "Fox", "Frog",
    "Galaxy", "Garden", "Gazelle", "Geyser", "Glacier", "Glade", "Goose", "Grove", "Gull", "Harbor", "Hare",
    "Hawk", "Hazel", "Heron", "Hill", "Holly", "Horizon", "Hornet", "Ibis", "Iris", "Island", "Ivy", "Jackal",
    "Jaguar", "Jasmine", "Jay", "Kestrel", "Kettle", "Kite", "Koala", "Lagoon", "Lake", "Lantern", "Lark",
    "Laurel", "Leaf", "Lemur", "Leopard", "Lily", "Lion", "Lizard", "Lotus", "Lynx", "Magpie", "Mallard",
    "Mantis", "Maple", "Marlin", "Marsh", "Meadow", "Meteor", "Mink", "Mole", "Moon", "Moose", "Moth",
    "Mountain", "Nebula", "Nest", "Newt", "Nightingale", "Oak", "Ocelot", "Orchid", "Oriole", "Osprey",
    "Otter", "Owl", "Panda", "Panther", "Parrot", "Peak", "Pebble", "Pelican", "Penguin", "Pepper",
    "Pheasant", "Pine", "Planet", "Plover", "Pond", "Poppy", "Prairie", "Puffin", "Quail", "Quartz", "Rabbit",
    "Raccoon", "Raven", "Reed", "Reef", "Ridge", "River", "Robin", "Rose", "Saddle", "Sage", "Salmon",
    "Sparrow", "Seal", "Shell", "Shore", "Sky", "Sloth", "Snail", "Spruce", "Squirrel", "Star", "Stone",
    "Stork", "Summit", "Sun", "Swallow", "Swan", "Thistle", "Thrush", "Tiger", "Toucan", "Tulip", "Turtle",
    "Valley", "Violet", "Walnut", "Walrus", "Wave", "Weasel", "Whale", "Willow", "Wolf", "Wren", "Yak",
    "Zebra", "Anvil", "Beetle", "Bobcat", "Bonsai", "Candle", "Cavern", "Cinder", "Cliff", "Dingo", "Elder",
    "Fjord", "Gecko", "Hedgehog", "Hyena", "Iguana", "Jellyfish", "Kingfisher", "Lobster", "Mammoth",
    "Narwhal", "Orca", "Pagoda", "Quill", "Rhino", "Scarab", "Tapir", "Umbrella", "Viper", "Wombat", "Yew",
    "Zephyr", "Basin", "Cobble", "Dahlia", "Ferry", "Gorge", "Harp", "Igloo", "Juniper", "Kelp", "Lichen",
    "Mesa", "Nutmeg", "Oasis", "Prism", "Quiver", "Raft", "Sequoia",
};

}  // namespace

// Hashes the bytes as they come, without checking their length. A 33-byte key with its leading
// 0x05 therefore gets a different digest from its 32-byte form, so callers holding raw bytes must
// normalise them first.
std::string e2eKeyNicknameFromPublicKeyBytes(const e2ecrypto::Bytes& publicKey) {
  // Without this check the label alone would be hashed, and every missing key would get the same
  // believable nickname.
  if (publicKey.empty()) throw std::invalid_argument("identity public key is empty");
  e2ecrypto::Bytes input(kLabel.begin(), kLabel.end());
  input.insert(input.end(), publicKey.begin(), publicKey.end());
  const auto digest = e2ecrypto::sha256(input);
  // A digest starting 05 0B gives "Azure Bay". A byte cannot exceed 255, so neither index can
  // leave its list. Two bytes allow 65,536 pairs at most, so different keys can share a nickname:
  // equal nicknames do not prove equal keys.
  return std::string(kAdjectives[digest[0]]) + " " + std::string(kNouns[digest[1]]);
}

std::string e2eKeyNicknameFromPublicKeyB64(const std::string& publicKeyB64) {
  // Normalising returns base64 again, hence the second decode. It makes the URL-safe and standard
  // spellings of a key, with or without the 0x05 byte, end in the same nickname. The bytes passed
  // on number exactly 32, so the empty-key error cannot come from this path.
  return e2eKeyNicknameFromPublicKeyBytes(e2ecrypto::base64Decode(normalizeX25519PublicKeyB64(publicKeyB64)));
}

// Until a status is set, the state is the default one: compared and mismatch are both false, so a
// false mismatch means something only once compared is true. The extern declaration in the header
// gives this const object external linkage.
const platform::state::NotifierProvider<E2eKeyNicknameStatusNotifier> e2eKeyNicknameStatusProvider(
    {.name = "e2eKeyNicknameStatus"});

}  // namespace vantrel
