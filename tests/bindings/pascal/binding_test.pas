{ The Pascal binding's part of the binding tests: makes the calls listed in
  tests/bindings/binding_calls.txt and writes their results into the folder
  given as the only argument, for run_binding.sh to compare with the C
  interface's. Also checks what has no C counterpart: the calling
  conventions declared, the exceptions' status names, an abandoned band
  read, a progress method of an object, the checked name conversion. Run
  as "peers DIR", it reads the files of other writers that
  tests/bindings/peer_files.py put in DIR and holds them against Pillow's
  decode of each. Free Pascal (its run-time type information describes the
  functions' types). }
program binding_test;

{$MODE DELPHI}

uses
  {$IFDEF MSWINDOWS}Windows,{$ENDIF} SysUtils, Classes, Math, TypInfo, Vortiff;

const
  PictureWidth = 37;
  PictureHeight = 29;
  Depths: array[0..4] of LongInt = (1, 4, 8, 24, 32);

var
  Layout: TStringList;
  CancelCalls: LongInt = 0;
  Fractions: array of Single;

procedure Assert(Condition: Boolean; const What: string);
begin
  if not Condition then
    raise Exception.Create('check failed: ' + What);
end;

procedure Field(const Name: string; Offset, Size: PtrUInt);
begin
  Layout.Add(Format('field %s %d %d', [Name, Offset, Size]));
end;

{ Bytes an argument of this type takes on the stack of 32-bit x86. }
function SlotBytes(const Param: TProcedureParam): LongInt;
var
  Info: PTypeInfo;
begin
  Info := Param.ParamType;
  if (pfVar in Param.ParamFlags) or (pfOut in Param.ParamFlags) or (pfReference in Param.ParamFlags) then
    Exit(4);
  case Info^.Kind of
    tkPointer, tkProcVar, tkClass, tkAString:
      Result := 4;
    tkRecord:
      Result := (GetTypeData(Info)^.RecSize + 3) div 4 * 4;
    tkFloat:
      if GetTypeData(Info)^.FloatType = ftSingle then Result := 4 else Result := 8;
    tkInteger:
      Result := 4;
  else
    raise Exception.Create('no slot size for ' + Info^.Name);
  end;
end;

procedure Arguments(const Name: string; Info: PTypeInfo);
var
  Signature: ^TProcedureSignature;
  I, Total: LongInt;
begin
  Signature := @GetTypeData(Info)^.ProcSig;
  Assert(Signature^.CC = ccStdCall, Name + ' is stdcall');
  Total := 0;
  for I := 0 to Signature^.ParamCount - 1 do
    Total := Total + SlotBytes(Signature^.GetParam(I)^);
  Layout.Add(Format('args %s %d', [Name, Total]));
end;

procedure DescribeLayout(const FileName: string);
var
  D: TTIFFDotRange;
  E: TTIFFExtraInfo;
  H: TVortiffBitmapInfoHeader;
  Q: TVortiffRgbQuad;
  ReadFunction: TReadTIFF;
  StoreFunction: TStoreTIFF;
  WindowProcedure: TSetTIFFWindow;
  I: LongInt;
begin
  { The declarations must have the types described below: the compiler
    checks each assignment, calling convention included. }
  ReadFunction := ReadTIFF;
  StoreFunction := StoreTIFF;
  WindowProcedure := SetTIFFWindow;
  Assert(Assigned(ReadFunction) and Assigned(StoreFunction) and Assigned(WindowProcedure), 'bound');
  Layout := TStringList.Create;
  Layout.LineBreak := #10;
  Layout.Add(Format('struct TIFFDotRange %d', [SizeOf(D)]));
  Field('TIFFDotRange.Low', PtrUInt(@D.Low) - PtrUInt(@D), SizeOf(D.Low));
  Field('TIFFDotRange.High', PtrUInt(@D.High) - PtrUInt(@D), SizeOf(D.High));
  Layout.Add(Format('struct TIFFExtraInfo %d', [SizeOf(E)]));
  Field('TIFFExtraInfo.Separated', PtrUInt(@E.Separated) - PtrUInt(@E), SizeOf(E.Separated));
  Field('TIFFExtraInfo.Reserved', PtrUInt(@E.Reserved) - PtrUInt(@E), SizeOf(E.Reserved));
  Field('TIFFExtraInfo.DotRange', PtrUInt(@E.DotRange) - PtrUInt(@E), SizeOf(E.DotRange));
  Field('TIFFExtraInfo.Predictor', PtrUInt(@E.Predictor) - PtrUInt(@E), SizeOf(E.Predictor));
  Layout.Add(Format('struct BitmapInfoHeader %d', [SizeOf(H)]));
  Field('BitmapInfoHeader.biSize', PtrUInt(@H.biSize) - PtrUInt(@H), SizeOf(H.biSize));
  Field('BitmapInfoHeader.biWidth', PtrUInt(@H.biWidth) - PtrUInt(@H), SizeOf(H.biWidth));
  Field('BitmapInfoHeader.biHeight', PtrUInt(@H.biHeight) - PtrUInt(@H), SizeOf(H.biHeight));
  Field('BitmapInfoHeader.biPlanes', PtrUInt(@H.biPlanes) - PtrUInt(@H), SizeOf(H.biPlanes));
  Field('BitmapInfoHeader.biBitCount', PtrUInt(@H.biBitCount) - PtrUInt(@H), SizeOf(H.biBitCount));
  Field('BitmapInfoHeader.biCompression', PtrUInt(@H.biCompression) - PtrUInt(@H), SizeOf(H.biCompression));
  Field('BitmapInfoHeader.biSizeImage', PtrUInt(@H.biSizeImage) - PtrUInt(@H), SizeOf(H.biSizeImage));
  Field('BitmapInfoHeader.biXPelsPerMeter', PtrUInt(@H.biXPelsPerMeter) - PtrUInt(@H), SizeOf(H.biXPelsPerMeter));
  Field('BitmapInfoHeader.biYPelsPerMeter', PtrUInt(@H.biYPelsPerMeter) - PtrUInt(@H), SizeOf(H.biYPelsPerMeter));
  Field('BitmapInfoHeader.biClrUsed', PtrUInt(@H.biClrUsed) - PtrUInt(@H), SizeOf(H.biClrUsed));
  Field('BitmapInfoHeader.biClrImportant', PtrUInt(@H.biClrImportant) - PtrUInt(@H), SizeOf(H.biClrImportant));
  Layout.Add(Format('struct RgbQuad %d', [SizeOf(Q)]));
  Field('RgbQuad.rgbBlue', PtrUInt(@Q.rgbBlue) - PtrUInt(@Q), SizeOf(Q.rgbBlue));
  Field('RgbQuad.rgbGreen', PtrUInt(@Q.rgbGreen) - PtrUInt(@Q), SizeOf(Q.rgbGreen));
  Field('RgbQuad.rgbRed', PtrUInt(@Q.rgbRed) - PtrUInt(@Q), SizeOf(Q.rgbRed));
  Field('RgbQuad.rgbReserved', PtrUInt(@Q.rgbReserved) - PtrUInt(@Q), SizeOf(Q.rgbReserved));
  Arguments('ReadTIFF', TypeInfo(TReadTIFF));
  Arguments('StoreTIFF', TypeInfo(TStoreTIFF));
  Arguments('SetTIFFWindow', TypeInfo(TSetTIFFWindow));
  Arguments('ProgressCallback', TypeInfo(TProgressCallback));
  for I := Low(StatusNames) to High(StatusNames) do
    Layout.Add(Format('const %s %d', [StatusNames[I].Name, StatusNames[I].Code]));
  for I := Low(ModeNames) to High(ModeNames) do
    Layout.Add(Format('const %s %d', [ModeNames[I].Name, ModeNames[I].Code]));
  Layout.SaveToFile(FileName);
  Layout.Free;
end;

function ReadBytes(const FileName: string): TBytes;
var
  S: TFileStream;
begin
  Result := nil;
  S := TFileStream.Create(FileName, fmOpenRead);
  try
    SetLength(Result, S.Size);
    if S.Size > 0 then
      S.ReadBuffer(Result[0], S.Size);
  finally
    S.Free;
  end;
end;

function LoadPicture(const Folder: string; Depth: LongInt): TVortiffBitmap;
var
  Header, Extra: TBytes;
  Stem: string;
begin
  Result := Default(TVortiffBitmap);
  Stem := Folder + '/picture-' + IntToStr(Depth);
  Header := ReadBytes(Stem + '.header');
  Extra := ReadBytes(Stem + '.extra');
  Move(Header[0], Result.Header, 40);
  SetLength(Result.Palette, (Length(Header) - 40) div 4);
  if Length(Result.Palette) > 0 then
    Move(Header[40], Result.Palette[0], Length(Header) - 40);
  Result.Bits := ReadBytes(Stem + '.bits');
  Move(Extra[0], Result.Extra, SizeOf(Result.Extra));
end;

procedure AppendBitmap(S: TStream; const B: TVortiffBitmap);
begin
  S.WriteBuffer(B.Header, SizeOf(B.Header));
  if Length(B.Palette) > 0 then
    S.WriteBuffer(B.Palette[0], Length(B.Palette) * SizeOf(TVortiffRgbQuad));
  if Length(B.Bits) > 0 then
    S.WriteBuffer(B.Bits[0], Length(B.Bits));
end;

procedure WriteOne(const FileName: string; const B: TVortiffBitmap);
var
  S: TFileStream;
begin
  S := TFileStream.Create(FileName, fmCreate);
  try
    S.WriteBuffer(B.Extra, SizeOf(B.Extra));
    AppendBitmap(S, B);
  finally
    S.Free;
  end;
end;

procedure WriteBands(const FileName, Source: string; BufferSize: LongInt; BottomUp: Boolean);
var
  S: TFileStream;
  Reader: TVortiffBandReader;
  Band: TVortiffBitmap;
  First: Boolean;
begin
  S := TFileStream.Create(FileName, fmCreate);
  Reader := TVortiffBandReader.Create(AnsiString(Source), BufferSize, BottomUp);
  try
    First := True;
    while Reader.Next(Band) do
    begin
      if First then
        S.WriteBuffer(Band.Extra, SizeOf(Band.Extra));
      First := False;
      AppendBitmap(S, Band);
    end;
  finally
    Reader.Free;
    S.Free;
  end;
end;

function CancelAtThirdRow(Fraction: Single): Byte; stdcall;
begin
  Inc(CancelCalls);
  if CancelCalls < 3 then Result := 1 else Result := 0;
end;

function RecordFraction(Fraction: Single): Byte; stdcall;
begin
  SetLength(Fractions, Length(Fractions) + 1);
  Fractions[High(Fractions)] := Fraction;
  Result := 1;
end;

function ExpectError(Status: Cardinal; const FileName: string; Progress: TProgressCallback): Cardinal;
begin
  try
    VortiffRead(AnsiString(FileName), 1, Progress);
  except
    on E: EVortiff do
    begin
      Assert(E.Status = Status, E.Message);
      Assert((E.StatusName = VortiffStatusName(Status)) and (Pos(E.StatusName, E.Message) > 0), E.Message);
      Exit(E.Status);
    end;
  end;
  raise Exception.Create('no EVortiff, expected ' + VortiffStatusName(Status));
end;

procedure Calls(const Folder: string);
var
  Depth, Stride, I: LongInt;
  Picture: TVortiffBitmap;
  Stem, LzwFile, PlainFile: string;
  Cancel, Refused, Missing: Cardinal;
  Errors: TStringList;
begin
  for I := Low(Depths) to High(Depths) do
  begin
    Depth := Depths[I];
    Picture := LoadPicture(Folder, Depth);
    Stem := Folder + '/read-' + IntToStr(Depth);
    LzwFile := Folder + '/store-' + IntToStr(Depth) + '-lzw.tif';
    PlainFile := Folder + '/store-' + IntToStr(Depth) + '-none.tif';
    VortiffStore(AnsiString(PlainFile), Picture, False);
    VortiffStore(AnsiString(LzwFile), Picture, True);
    Stride := VortiffRowStride(Depth, PictureWidth);
    WriteOne(Stem + '-whole.out', VortiffRead(AnsiString(LzwFile)));
    WriteOne(Stem + '-reduced.out', VortiffRead(AnsiString(LzwFile), 3));
    WriteOne(Stem + '-window.out', VortiffReadWindow(AnsiString(LzwFile), 5, 3, 20, 15));
    WriteBands(Stem + '-bands-up.out', PlainFile, Stride * 4 + 3, True);
    WriteBands(Stem + '-bands-down.out', LzwFile, Stride * 6, False);
  end;
  Cancel := ExpectError(StatusCancelled, Folder + '/store-8-lzw.tif', CancelAtThirdRow);
  Refused := ExpectError(StatusGroup3Fax, Folder + '/refused-fax3.tif', nil);
  Missing := ExpectError(StatusOpenFailed, Folder + '/missing.tif', nil);
  Errors := TStringList.Create;
  Errors.LineBreak := #10;
  Errors.Add(Format('cancel %d calls %d', [Cancel, CancelCalls]));
  Errors.Add(Format('refused %d', [Refused]));
  Errors.Add(Format('missing %d', [Missing]));
  Errors.SaveToFile(Folder + '/errors.out');
  Errors.Free;
end;

procedure PascalOnly(const Folder: string);
var
  Picture8: AnsiString;
  Reader: TVortiffBandReader;
  Band, Whole, ShortRows: TVortiffBitmap;
  Refused: Boolean;
  Expected: Single;
  I: LongInt;
begin
  Picture8 := AnsiString(Folder + '/store-8-lzw.tif');
  { Freeing a band reader early closes the read: the next read is not refused. }
  Reader := TVortiffBandReader.Create(Picture8, VortiffRowStride(8, PictureWidth) * 2, True);
  Assert(Reader.Next(Band) and (Band.Header.biHeight = 1), 'bottom up: the odd row at the bottom first');
  Reader.Free;
  Whole := VortiffRead(Picture8);
  Assert((Whole.Header.biHeight = PictureHeight) and (Length(Whole.Palette) = 256), 'whole read');
  { Rows shorter than the header says are refused before the library sees them. }
  ShortRows := LoadPicture(Folder, 24);
  SetLength(ShortRows.Bits, Length(ShortRows.Bits) - 1);
  Refused := False;
  try
    VortiffStore(AnsiString(Folder + '/short.tif'), ShortRows, True);
  except
    on EArgumentException do
      Refused := True;
  end;
  Assert(Refused and not FileExists(Folder + '/short.tif'), 'a short bitmap is refused');
  { Progress values: 0, 1/T, ... then 1.0 after the last row. }
  VortiffRead(Picture8, 1, RecordFraction);
  Assert(Length(Fractions) = PictureHeight + 1, 'progress calls');
  for I := 0 to PictureHeight - 1 do
  begin
    Expected := I / PictureHeight;
    Assert(Fractions[I] = Expected, 'progress value ' + IntToStr(I));
  end;
  Assert(Fractions[PictureHeight] = 1.0, 'the completion value');
end;

type
  { A progress method that keeps its own count: what a plain function cannot. }
  TCounter = class
    Calls: LongInt;
    StopAt: LongInt;
    function Step(Fraction: Single): Boolean;
  end;

function TCounter.Step(Fraction: Single): Boolean;
begin
  Inc(Calls);
  Result := (StopAt = 0) or (Calls < StopAt);
end;

procedure MethodCallbacks(const Folder: string);
var
  A, B: TCounter;
  Picture8: AnsiString;
  Band: TVortiffBitmap;
  Reader: TVortiffBandReader;
  Status: Cardinal;
begin
  Picture8 := AnsiString(Folder + '/store-8-lzw.tif');
  A := TCounter.Create;
  B := TCounter.Create;
  try
    VortiffRead(Picture8, 1, A.Step);
    VortiffStore(AnsiString(Folder + '/method.tif'), VortiffRead(Picture8), True, B.Step);
    Assert((A.Calls = PictureHeight + 1) and (B.Calls = PictureHeight + 1), 'each object counts its own calls');
    A.Calls := 0;
    A.StopAt := 3;
    Status := StatusOk;
    try
      VortiffReadWindow(Picture8, 0, 0, 10, 20, A.Step);
    except
      on E: EVortiff do
        Status := E.Status;
    end;
    Assert((Status = StatusCancelled) and (A.Calls = 3), 'a method returning False stops the read');
    B.Calls := 0;
    Reader := TVortiffBandReader.Create(Picture8, VortiffRowStride(8, PictureWidth) * 10, False, B.Step);
    try
      while Reader.Next(Band) do ;
    finally
      Reader.Free;
    end;
    Assert(B.Calls > PictureHeight, 'a band reader calls its method');
  finally
    A.Free;
    B.Free;
  end;
end;

function Raises(const FileName: AnsiString): Boolean;
begin
  Result := False;
  try
    VortiffRead(FileName);
  except
    on E: EVortiffName do
      Result := E.Status = StatusOpenFailed;
  end;
end;

procedure Names(const Folder: string);
var
  Refused: Boolean;
begin
  Assert(Raises(AnsiString(Folder + '/store-8-lzw.tif') + #0 + '.png'), 'a NUL in a name is refused');
  Assert(VortiffRead(VortiffFileName(UnicodeString(Folder + '/store-8-lzw.tif'))).Header.biHeight = PictureHeight,
    'a converted name reads');
  Refused := False;
  try
    VortiffFileName('x' + WideChar($D800) + '.tif');
  except
    on EVortiffName do
      Refused := True;
  end;
{$IFDEF MSWINDOWS}
  { A code page without pi (1252, as under Wine by default) refuses it. }
  if GetACP = 1252 then
  begin
    Refused := False;
    try
      VortiffFileName('x' + WideChar($03C0) + '.tif');
    except
      on EVortiffName do
        Refused := True;
    end;
  end;
{$ENDIF}
  Assert(Refused, 'a name the code page cannot hold is refused');
end;

{ The bitmap's pixels as Pillow gives them, rows from the top: red, green
  and blue (through the colour table up to 8 bits), or the four inks. }
function Colours(const B: TVortiffBitmap): TBytes;
var
  W, H, Bits, Stride, Channels, X, Y, Row, At, Bit, Index, C: LongInt;
begin
  Result := nil;
  W := B.Header.biWidth;
  H := B.Header.biHeight;
  Bits := B.Header.biBitCount;
  Stride := VortiffRowStride(Bits, W);
  if Bits = 32 then Channels := 4 else Channels := 3;
  SetLength(Result, W * H * Channels);
  for Y := 0 to H - 1 do
  begin
    Row := (H - 1 - Y) * Stride;
    for X := 0 to W - 1 do
    begin
      At := (Y * W + X) * Channels;
      if Bits <= 8 then
      begin
        Bit := X * Bits;
        Index := (B.Bits[Row + Bit div 8] shr (8 - Bits - Bit mod 8)) and ((1 shl Bits) - 1);
        Result[At] := B.Palette[Index].rgbRed;
        Result[At + 1] := B.Palette[Index].rgbGreen;
        Result[At + 2] := B.Palette[Index].rgbBlue;
      end
      else if Bits = 24 then
        for C := 0 to 2 do
          Result[At + C] := B.Bits[Row + 3 * X + 2 - C]
      else
        Move(B.Bits[Row + 4 * X], Result[At], 4);
    end;
  end;
end;

{ Every Step-th row and column of rows R0..R1, columns C0..C1, clipped. }
function Part(const Pixels: TBytes; W, H, Channels, C0, R0, C1, R1, Step: LongInt): TBytes;
var
  X, Y, N: LongInt;
begin
  Result := nil;
  SetLength(Result, Length(Pixels));
  N := 0;
  Y := R0;
  while Y <= Min(R1, H - 1) do
  begin
    X := C0;
    while X <= Min(C1, W - 1) do
    begin
      Move(Pixels[(Y * W + X) * Channels], Result[N], Channels);
      Inc(N, Channels);
      Inc(X, Step);
    end;
    Inc(Y, Step);
  end;
  SetLength(Result, N);
end;

function Same(const A, B: TBytes): Boolean;
begin
  Result := (Length(A) = Length(B)) and ((Length(A) = 0) or CompareMem(@A[0], @B[0], Length(A)));
end;

procedure Peers(const Folder: string);
const
  Windows_: array[0..2, 0..3] of LongInt = ((7, 2, 38, 29), (1, 0, 1, 30), (20, 5, 100, 12));
  Reductions: array[0..2] of LongInt = (2, 3, 7);
var
  List, Fields: TStringList;
  I, K, W, H, Channels, Files: LongInt;
  Name: string;
  Path: AnsiString;
  Expected, Banded: TBytes;
  Reader: TVortiffBandReader;
  Band: TVortiffBitmap;
  Status: Cardinal;
begin
  List := TStringList.Create;
  Fields := TStringList.Create;
  Files := 0;
  try
    List.LoadFromFile(Folder + '/peers.txt');
    Fields.Delimiter := ' ';
    for I := 0 to List.Count - 1 do
    begin
      if List[I] = '' then
        Continue;
      Fields.DelimitedText := List[I];
      Name := Fields[0];
      W := StrToInt(Fields[1]);
      H := StrToInt(Fields[2]);
      Channels := StrToInt(Fields[3]);
      Path := AnsiString(Folder + '/' + Name + '.tif');
      Expected := ReadBytes(Folder + '/' + Name + '.pixels');
      Assert(Same(Colours(VortiffRead(Path)), Expected), Name + ': whole image differs from Pillow''s');
      for K := Low(Reductions) to High(Reductions) do
        Assert(Same(Colours(VortiffRead(Path, Reductions[K])), Part(Expected, W, H, Channels, 0, 0, W, H,
          Reductions[K])), Name + ': reduced by ' + IntToStr(Reductions[K]) + ' differs');
      for K := Low(Windows_) to High(Windows_) do
        Assert(Same(Colours(VortiffReadWindow(Path, Windows_[K, 0], Windows_[K, 1], Windows_[K, 2], Windows_[K, 3])),
          Part(Expected, W, H, Channels, Windows_[K, 0], Windows_[K, 1], Windows_[K, 2], Windows_[K, 3], 1)),
          Name + ': window from column ' + IntToStr(Windows_[K, 0]) + ' differs');
      Banded := nil;
      Reader := TVortiffBandReader.Create(Path, VortiffRowStride(Channels * 8, W) * 4, False);
      try
        while Reader.Next(Band) do
          Banded := Concat(Banded, Colours(Band));
      finally
        Reader.Free;
      end;
      Assert(Same(Banded, Expected), Name + ': bands differ');
      VortiffStore(AnsiString(Folder + '/again.tif'), VortiffRead(Path), True);
      Assert(Same(Colours(VortiffRead(AnsiString(Folder + '/again.tif'))), Expected),
        Name + ': read and stored, reads back other pixels');
      Inc(Files);
    end;
  finally
    List.Free;
    Fields.Free;
  end;
  Assert(Files > 0, 'peer files listed');
  Status := StatusOk;
  try
    VortiffRead(AnsiString(Folder + '/refused-1bit-predictor.tif'));
  except
    on E: EVortiff do
      Status := E.Status;
  end;
  Assert(Status = StatusUnsupported, 'differenced 1-bit samples are refused');
  WriteLn('Pascal binding: ', Files, ' peer files read as Pillow decodes them');
end;

begin
  try
    if ParamStr(1) = 'peers' then
    begin
      Peers(ParamStr(2));
      Exit;
    end;
    DescribeLayout(ParamStr(1) + '/layout.out');
    Calls(ParamStr(1));
    PascalOnly(ParamStr(1));
    MethodCallbacks(ParamStr(1));
    Names(ParamStr(1));
    WriteLn('Pascal binding: calls made, Pascal-only checks passed');
  except
    on E: Exception do
    begin
      WriteLn(ErrOutput, 'Pascal binding: ', E.ClassName, ': ', E.Message);
      Flush(ErrOutput);
      ExitCode := 1;
    end;
  end;
end.
