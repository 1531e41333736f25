! Reference output of the deck's edit descriptors through formatted WRITE.
! Each input line: kind (0 int32, 4 float32, 8 float64), the value's bits as
! a signed integer, and a layout; each output line: the value under it.
program format_reference
  implicit none
  character(len=512) :: input
  character(len=200) :: layout
  integer :: kind, ios
  integer(8) :: bits
  integer(4) :: i4
  real(4) :: r4
  real(8) :: r8

  call get_command_argument(1, input)
  open(10, file=trim(input), status='old', action='read')
  do
    read(10, '(I1,1X,I20,1X,A)', iostat=ios) kind, bits, layout
    if (ios /= 0) exit
    select case (kind)
    case (0)
      i4 = int(bits, 4)
      write(*, '(' // trim(layout) // ')') i4
    case (4)
      i4 = int(bits, 4)
      r4 = transfer(i4, r4)
      write(*, '(' // trim(layout) // ')') r4
    case (8)
      r8 = transfer(bits, r8)
      write(*, '(' // trim(layout) // ')') r8
    end select
  end do
  close(10)
end program format_reference
