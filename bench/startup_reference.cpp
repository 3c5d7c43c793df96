// The reference of the start-up benchmark: a program that does nothing,
// linked with SDL2, pixman and the image and sound decoders the player
// always needs, so its start is the dynamic loader's work for them alone.
int main() { return 0; }
