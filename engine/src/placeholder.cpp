// Placeholder until the loop lands.
