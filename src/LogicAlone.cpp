// Links the logic library without QtWidgets (see CMakeLists.txt); it does nothing when run.
int main() {
    return 0;
}
